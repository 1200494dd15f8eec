#include "files/upload.hpp"

#include "files/body_stream.hpp"
#include "files/content_types.hpp"
#include "files/http_post.hpp"
#include "files/multipart.hpp"
#include "files/upload_limits.hpp"
#include "shell/runtime.hpp"

namespace qav::files {
namespace {

// The form up to the "file" part, in the order the node reads it.
FormBuilder form_fields(const UploadRequest& request) {
    FormBuilder form(random_boundary());
    form.text("title", request.title).text("description", request.description).text("tags", request.tags);
    if (request.exclusive) {
        form.text("exclusive", "true");
        if (request.teaser_seconds) form.text("teaser_seconds", std::to_string(*request.teaser_seconds));
    }
    if (request.thumbnail && !request.thumbnail->empty())
        form.file("thumbnail", "thumb.jpg", "image/jpeg", *request.thumbnail);
    return form;
}

// A token with line breaks would add headers of its own to the request.
bool safe_header_value(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Sends the body and turns the outcome into the command's result. A cancel aborts the request only
// while some of the body is still to go: once its last byte is handed over the node may store the
// post whatever follows, so its answer is awaited and reported, and the user never posts twice.
shell::Task<std::expected<UploadResult, std::string>> send(shell::Runtime& runtime, const UploadRequest& request,
                                                           const FormBody& form, BodyStream& stream,
                                                           const UploadTicket& ticket, shell::CancelToken abort) {
    HttpPost post{upload_url(request.base_url),
                  {"Accept: application/json", "Content-Type: " + form.content_type()},
                  request.token,
                  form.content_length(),
                  [&stream](std::span<std::uint8_t> into) { return stream.fill(into); },
                  [&stream](std::function<void()> wake) { stream.on_ready(std::move(wake)); }};
    auto abort_unless_sent = ticket.token().on_cancel([&stream, abort] {
        if (!stream.handed_over()) abort.cancel();
    });
    auto response = co_await http_post(runtime.net(), std::move(post), abort);
    abort_unless_sent = {};
    if (abort.cancelled()) co_return std::unexpected(std::string(upload_cancelled));
    if (!response && response.error().no_client) co_return std::unexpected(response.error().text);
    if (!response) co_return UploadResult{0, response.error().text};
    co_return UploadResult{response->status, std::move(response->body)};
}

shell::Task<std::expected<UploadResult, std::string>> upload_file(Picked& picked, shell::Runtime& runtime,
                                                                  const UploadRequest& request,
                                                                  const Progress& progress, const UploadTicket& ticket) {
    auto entry = lookup_picked(picked, *request.file_id);
    if (!entry) co_return std::unexpected(entry.error());
    // Opening may wait on a cloud client or a slow disk. The file closes when this task and the last
    // read of it have ended.
    auto opened = co_await runtime.blocking([&] { return open_picked(picked, *entry); });
    if (!opened) co_return std::unexpected(opened.error());
    if (auto too_big = size_limit_failure(opened->size, is_video_name(entry->name)))
        co_return std::unexpected(*too_big);
    std::string file_name = clean_file_name(entry->name);
    FormBody form = form_fields(request).finish("file", file_name, content_type_for(file_name), opened->size);
    shell::CancelToken abort;
    // Read on the blocking pool: a hung disk holds up this upload only, and its cancel still answers.
    auto post = [&runtime](shell::Work job) { runtime.post_blocking(std::move(job)); };
    auto file = ReadAhead::start(post, std::shared_ptr<platform::ReadFile>(std::move(opened->file)), opened->size);
    BodyStream stream(form, std::move(file), abort, progress);
    progress(0, opened->size);
    auto result = co_await send(runtime, request, form, stream, ticket, abort);
    if (result && result->status != 0) progress(opened->size, opened->size);
    co_return result;
}

shell::Task<std::expected<UploadResult, std::string>> upload_text(shell::Runtime& runtime,
                                                                  const UploadRequest& request,
                                                                  const Progress& progress, const UploadTicket& ticket) {
    const std::string& text = *request.text;
    FormBody form = form_fields(request).finish("file", "post.txt", "text/plain", text.size());
    BodyStream stream(form, text);
    progress(0, text.size());
    auto result = co_await send(runtime, request, form, stream, ticket, shell::CancelToken());
    if (result && result->status != 0) progress(text.size(), text.size());
    co_return result;
}

}  // namespace

shell::Json to_json(const UploadResult& result) { return {{"status", result.status}, {"body", result.body}}; }

std::string upload_url(std::string_view base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    return std::string(base_url) + "/seeds/upload";
}

shell::Task<std::expected<UploadResult, std::string>> upload_seed(Picked& picked, shell::Runtime& runtime,
                                                                  UploadRequest request, Progress progress) {
    UploadTicket ticket(picked.uploads, request.upload_id);  // unregistered however this ends
    if (!safe_header_value(request.token))
        co_return std::unexpected(std::string("The session token can't be sent. Log in again, then try again."));
    if (request.file_id) co_return co_await upload_file(picked, runtime, request, progress, ticket);
    if (request.text) co_return co_await upload_text(runtime, request, progress, ticket);
    co_return std::unexpected(std::string("nothing to upload"));
}

}  // namespace qav::files
