#include "files/http_post.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/utf8.hpp"
#include "shell/response_check.hpp"

namespace qav::files {
namespace {

constexpr long connect_timeout_ms = 20'000;

struct Transfer {
    const HttpPost* request;
    CURL* easy;
    std::string received;
    std::optional<StreamError> stream_error;
    shell::ResponseCheck check;  // whether the head of a final (not 1xx) response has all arrived
};

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    auto n = transfer->request->body(std::span(reinterpret_cast<std::uint8_t*>(buffer), size * count));
    if (n) return *n == not_ready ? CURL_READFUNC_PAUSE : *n;
    transfer->stream_error = std::move(n.error());
    return CURL_READFUNC_ABORT;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->check.line(transfer->easy, std::string_view(data, size * count));
    return size * count;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->received.append(data, size * count);
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::unique_ptr<curl_slist, ListDeleter> header_list(const HttpPost& request) {
    curl_slist* list = nullptr;
    for (const auto& header : request.headers) list = curl_slist_append(list, header.c_str());
    list = curl_slist_append(list, ("Authorization: Bearer " + request.bearer_token).c_str());
    list = curl_slist_append(list, "Expect:");  // no 100-continue round trip
    return std::unique_ptr<curl_slist, ListDeleter>(list);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void setup(CURL* easy, const HttpPost& request, Transfer& transfer, curl_slist* headers, char* errors) {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // The address comes from the page: only web protocols, so no other scheme can read or write
    // local files or reach other services through this command.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.content_length));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(upload_chunk));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    // A streamed body cannot be rewound to send it again on a kept connection that turns out to be
    // dead: every upload opens its own connection and closes it afterwards.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
}

}  // namespace

std::string decode_body(const std::string& bytes, const std::string& content_type) {
    std::string type = lower(content_type);
    auto at = type.find("charset=");
    if (at != std::string::npos) {
        std::string charset = type.substr(at + 8);
        charset = charset.substr(0, charset.find_first_of("; "));
        if (charset.size() >= 2 && charset.front() == '"') charset = charset.substr(1, charset.size() - 2);
        if (charset == "iso-8859-1" || charset == "latin1")
            return platform::latin1_to_utf8(bytes);
    }
    return platform::lossy_utf8(bytes);
}

shell::Task<std::expected<HttpResponse, PostFailure>> http_post(shell::NetworkLoop& net, HttpPost request,
                                                                shell::CancelToken cancel) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) co_return std::unexpected(PostFailure{"the HTTP client could not be started", true});
    Transfer transfer{&request, easy.get(), {}, {}, {}};
    auto headers = header_list(request);
    char errors[CURL_ERROR_SIZE] = {};
    setup(easy.get(), request, transfer, headers.get(), errors);
    if (request.on_ready) request.on_ready([&net, handle = easy.get()] { net.unpause(handle); });
    CURLcode code = co_await net.perform(easy.get(), cancel);
    if (request.on_ready) request.on_ready(nullptr);  // before the handle goes
    if (transfer.stream_error) co_return std::unexpected(PostFailure{transfer.stream_error->text});
    auto cut = transfer.check.failure(easy.get(), code, errors);
    if (!transfer.check.head_ended()) co_return std::unexpected(PostFailure{*cut});
    // The node answered but its body broke off: the answer stands, with no text. Reporting it as
    // a transport failure would make the page post the seed a second time.
    if (cut) transfer.received.clear();
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_TYPE, &type);
    co_return HttpResponse{static_cast<std::uint16_t>(status), decode_body(transfer.received, type ? type : "")};
}

}  // namespace qav::files
