#include "files/download_transfer.hpp"

#include "files/download_failure.hpp"
#include "platform/utf8.hpp"

namespace qav::files {
namespace {

// Large enough that a fast link costs few callbacks and writes, small against the memory budget.
constexpr long receive_buffer = 512 * 1024;
constexpr long max_redirects = 10;

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

DownloadTransfer::DownloadTransfer(CURL* easy, DownloadSink& sink, DownloadProgress progress)
    : easy_(easy), sink_(sink), progress_(std::move(progress)) {}

DownloadTransfer::~DownloadTransfer() { curl_easy_cleanup(easy_); }

std::expected<std::unique_ptr<DownloadTransfer>, std::string>
DownloadTransfer::create(const std::string& url, std::chrono::seconds time_limit, DownloadSink& sink,
                         DownloadProgress progress) {
    CURL* easy = curl_easy_init();
    if (!easy) return std::unexpected(std::string("the HTTP client could not be started"));
    std::unique_ptr<DownloadTransfer> transfer(new DownloadTransfer(easy, sink, std::move(progress)));
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The address comes from the page: web protocols only, here and in redirects, so that no other
    // scheme can read local files or reach other services through a download.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count() * 1000));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receive_buffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // A connection of its own, closed at the end: a download is one long transfer that gains
    // nothing from a kept connection, and leaves none open to the server behind it.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errors_);
    return transfer;
}

long DownloadTransfer::status() const {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// At the end of a success's head: its declared length, if any, must be within the limit.
bool DownloadTransfer::accept_head() {
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) total_ = static_cast<std::uint64_t>(length);
    if (auto fits = sink_.expect(total_); !fits) {
        failure_ = fits.error();
        return false;
    }
    accepted_ = true;
    progress_.report(0, total_);
    return true;
}

std::size_t DownloadTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<DownloadTransfer*>(self);
    std::string_view line(data, size * count);
    bool head_ends = transfer->check_.line(transfer->easy_, line);
    // Redirect heads end the same way; only a success's head is checked.
    if (head_ends && !transfer->accepted_ && is_success(transfer->status()) && !transfer->accept_head()) return 0;
    return line.size();
}

std::size_t DownloadTransfer::take_error_body(std::string_view data) {
    std::size_t room = error_body_limit - error_body_.size();
    error_body_.append(data.substr(0, room));
    if (data.size() <= room) return data.size();
    error_body_capped_ = true;  // enough to know what went wrong: stop reading
    return CURL_WRITEFUNC_ERROR;
}

std::size_t DownloadTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<DownloadTransfer*>(self);
    std::size_t n = size * count;
    if (!is_success(transfer->status())) return transfer->take_error_body({data, n});
    if (!transfer->accepted_ && !transfer->accept_head()) return CURL_WRITEFUNC_ERROR;
    auto queued = transfer->sink_.write({reinterpret_cast<const std::uint8_t*>(data), n});
    if (!queued) {
        transfer->failure_ = queued.error();
        return CURL_WRITEFUNC_ERROR;
    }
    if (!*queued) return CURL_WRITEFUNC_PAUSE;  // offered again once the disk has caught up
    transfer->progress_.report(transfer->sink_.received(), transfer->total_);
    return n;
}

std::expected<void, std::string> DownloadTransfer::finish(CURLcode code) {
    if (failure_) return std::unexpected(*failure_);
    auto cut = check_.failure(easy_, code, errors_);
    if (!check_.head_ended()) return std::unexpected(*cut);  // no answer, whatever its status line said
    long answered = status();
    if (!is_success(answered)) {
        // A body that broke off reads as empty; one cut at the limit is read as far as it went.
        bool body_read = !cut || error_body_capped_;
        return std::unexpected(http_failure_text(answered, body_read ? platform::lossy_utf8(error_body_) : ""));
    }
    if (cut) return std::unexpected(*cut);
    progress_.final(sink_.received(), total_);
    return {};
}

}  // namespace qav::files
