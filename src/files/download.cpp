#include "files/download.hpp"

#include "files/download_failure.hpp"
#include "files/download_sink.hpp"
#include "files/download_transfer.hpp"

namespace qav::files {
namespace {

int stop_when_cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

CURLcode perform(shell::Runtime& runtime, CURL* easy, const CancelFlag& cancel) {
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, stop_when_cancelled);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, cancel.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (cancel->load()) return CURLE_ABORTED_BY_CALLBACK;
    return runtime.blocking([&] { return curl_easy_perform(easy); });
}

}  // namespace

std::expected<void, std::string> download(shell::Runtime& runtime, DownloadJob job, DownloadProgress progress,
                                          CancelFlag cancel) {
    if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
    DownloadSink sink(job.destination, job.limits.bytes);
    auto transfer = DownloadTransfer::create(job.url, job.limits.time, sink, std::move(progress));
    if (!transfer) return std::unexpected(transfer.error());
    CURLcode code = perform(runtime, (*transfer)->easy(), cancel);
    std::expected<void, std::string> received =
        cancel->load() ? std::unexpected(std::string(download_cancelled)) : (*transfer)->finish(code);
    if (!received) {
        runtime.blocking([&] { sink.discard(); });
        return received;
    }
    return runtime.blocking([&] { return sink.commit(); });
}

}  // namespace qav::files
