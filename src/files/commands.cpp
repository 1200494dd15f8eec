/*
 * Bridge handlers for picking, reading, inspecting, making available and uploading files. Most
 * parse their arguments with the command kit and fail with the parser's error before any work
 * starts. Every handler reaches the same Picked object in the context's state, which keeps picked
 * files and tracks uploads for cancelling. Async handlers await the file services and turn their
 * results into JSON or a payload. Synchronous handlers answer at once.
 */
#include "files/commands.hpp"

#include "files/make_available.hpp"
#include "files/onedrive.hpp"
#include "files/pick_dialogs.hpp"
#include "files/picked_video_info.hpp"
#include "files/read_picked.hpp"
#include "files/upload.hpp"
#include "shell/command_kit.hpp"

namespace qav::files {
namespace {

using namespace shell::kit;

// Every command of this context gets this same object, so files kept by one command are found by
// the others.
Picked& picked_of(shell::Context& ctx) { return ctx.state.get<Picked>(); }

}  // namespace

shell::Task<shell::Reply> pick_file_command(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("kind"));
    if (!parsed) co_return fail(parsed.error());
    auto file = co_await pick_file(picked_of(ctx), ctx, std::get<0>(std::move(*parsed)));
    if (!file) co_return fail(file.error());
    // A failure fails the call, an empty result answers null, and a chosen file answers its JSON.
    co_return *file ? to_json(**file) : Json(nullptr);
}

shell::Task<shell::Reply> pick_videos_command(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("mode"));
    if (!parsed) co_return fail(parsed.error());
    auto files = co_await pick_videos(picked_of(ctx), ctx, std::get<0>(std::move(*parsed)));
    if (!files) co_return fail(files.error());
    // An empty result answers null rather than an array.
    if (!*files) co_return Json(nullptr);
    Json list = Json::array();
    for (const auto& file : **files) list.push_back(to_json(file));
    co_return list;
}

shell::Reply forget_picked_command(const shell::Args& args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("id"));
    if (!parsed) return fail(parsed.error());
    // Erasing returns nothing to check, so the reply is null whether or not the id was held.
    picked_of(ctx).files.erase(std::get<0>(*parsed));
    return Json(nullptr);
}

shell::Reply debug_pick_path_command(const shell::Args& args, shell::Context&) {
    auto parsed = parse(args, required<std::string>("path"));
    if (!parsed) return fail(parsed.error());
    // The path is still parsed, so a malformed call gets the parse error rather than "not
    // available".
    return fail("not available");
}

shell::Task<shell::Reply> read_picked_command(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("id"), required<std::uint64_t>("maxBytes"), optional<bool>("start"));
    if (!parsed) co_return fail(parsed.error());
    auto& [id, max_bytes, start] = *parsed;
    // An absent start counts as false, so the default is the whole file.
    auto part = start.value_or(false) ? ReadPart::start : ReadPart::whole;
    // Named, not a temporary in the awaited call: GCC 12 destroys such temporaries twice.
    ToPage to_page{args.page_pipe(), {}};
    auto bytes = co_await read_picked(picked_of(ctx), ctx.runtime, std::move(id), max_bytes, part, std::move(to_page));
    if (!bytes) co_return fail(bytes.error());
    // The visit moves whichever alternative the result holds into the matching Payload
    // constructor.
    co_return std::visit([](auto& b) { return shell::Payload(std::move(b)); }, *bytes);
}

shell::Task<shell::Reply> video_info_command(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("id"));
    if (!parsed) co_return fail(parsed.error());
    // A few header reads, but of a file that may sit on a sleeping network drive: never on the
    // window's thread.
    auto info = co_await ctx.runtime.blocking([&] { return picked_video_info(picked_of(ctx), std::get<0>(*parsed)); });
    // An empty info result answers null, not an error.
    co_return info ? to_json(*info) : Json(nullptr);
}

shell::Reply onedrive_status_command(const shell::Args&, shell::Context& ctx) {
    return Json(onedrive_running(*picked_of(ctx).platform));
}

shell::Reply onedrive_missing_command(const shell::Args& args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::vector<std::string>>("ids"));
    if (!parsed) return fail(parsed.error());
    return Json(onedrive_missing(picked_of(ctx), std::get<0>(*parsed)));
}

shell::Reply start_onedrive_command(const shell::Args&, shell::Context& ctx) {
    auto started = start_onedrive(*picked_of(ctx).platform);
    if (!started) return fail(started.error());
    return Json(nullptr);
}

shell::Task<shell::Reply> make_available_command(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("id"), required<std::string>("uploadId"),
                        required<shell::ProgressChannel>("onProgress"));
    if (!parsed) co_return fail(parsed.error());
    auto& [id, upload_id, channel] = *parsed;
    // Progress reaches the page through the onProgress channel the page passed in.
    auto done = co_await make_available(picked_of(ctx), ctx.runtime, std::move(id), std::move(upload_id),
                                        progress_over(channel));
    if (!done) co_return fail(done.error());
    co_return Json(nullptr);
}

shell::Task<shell::Reply> upload_seed_command(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("uploadId"), required<std::string>("baseUrl"),
                        required<std::string>("token"), optional<std::string>("fileId"), optional<std::string>("text"),
                        required<std::string>("title"), required<std::string>("description"),
                        required<std::string>("tags"), required<bool>("exclusive"),
                        optional<std::uint32_t>("teaserSeconds"), optional<shell::Bytes>("thumbnail"),
                        required<shell::ProgressChannel>("onProgress"));
    if (!parsed) co_return fail(parsed.error());
    auto& [upload_id, base_url, token, file_id, text, title, description, tags, exclusive, teaser, thumbnail,
           channel] = *parsed;
    // UploadRequest is filled by position in the order of the parse, so a new argument must take
    // the same place in both lists.
    UploadRequest request{std::move(upload_id), std::move(base_url), std::move(token), std::move(file_id),
                          std::move(text), std::move(title), std::move(description), std::move(tags), exclusive,
                          teaser, std::move(thumbnail)};
    auto result = co_await upload_seed(picked_of(ctx), ctx.runtime, std::move(request), progress_over(channel));
    if (!result) co_return fail(result.error());
    co_return to_json(*result);
}

shell::Reply cancel_upload_command(const shell::Args& args, shell::Context& ctx) {
    auto parsed = parse(args, required<std::string>("uploadId"));
    if (!parsed) return fail(parsed.error());
    // Answers null whatever cancel finds under that id.
    picked_of(ctx).uploads.cancel(std::get<0>(*parsed));
    return Json(nullptr);
}

}  // namespace qav::files
