#include "files/download.hpp"

#include "files/download_failure.hpp"
#include "files/download_sink.hpp"
#include "files/download_transfer.hpp"

namespace qav::files {

shell::Task<std::expected<void, std::string>> download(shell::Runtime& runtime, DownloadJob job,
                                                       DownloadProgress progress, shell::CancelToken cancel) {
    DownloadSink sink(job.destination, job.limits.bytes);
    auto transfer = DownloadTransfer::create(job.url, job.limits.time, sink, std::move(progress));
    if (!transfer) co_return std::unexpected(transfer.error());
    CURLcode code = co_await runtime.net().perform((*transfer)->easy(), cancel);
    std::expected<void, std::string> received =
        cancel.cancelled() ? std::unexpected(std::string(download_cancelled)) : (*transfer)->finish(code);
    if (!received) {
        co_await runtime.blocking([&] { sink.discard(); });
        co_return received;
    }
    co_return co_await runtime.blocking([&] { return sink.commit(); });
}

}  // namespace qav::files
