#include "files/download.hpp"

#include <mutex>
#include <optional>

#include "files/download_failure.hpp"
#include "files/download_sink.hpp"
#include "files/download_transfer.hpp"

namespace qav::files {
namespace {

using Outcome = DownloadSink::Outcome;

// The first outcome given, from whichever thread, for whoever waits for it (before or after it
// came); later ones are dropped.
class FirstOf {
public:
    void give(Outcome outcome) {
        shell::Done<Outcome> done;
        {
            std::lock_guard lock(mutex_);
            if (given_) return;
            given_ = true;
            if (!done_) {
                outcome_ = std::move(outcome);
                return;
            }
            done = std::move(done_);
        }
        done(std::move(outcome));
    }
    void wait(shell::Done<Outcome> done) {
        Outcome outcome;
        {
            std::lock_guard lock(mutex_);
            if (!outcome_) {
                done_ = std::move(done);
                return;
            }
            outcome = std::move(*outcome_);
        }
        done(std::move(outcome));
    }

private:
    std::mutex mutex_;
    bool given_ = false;
    std::optional<Outcome> outcome_;
    shell::Done<Outcome> done_;
};

// The sink's last step (the rename, or the removal after a failure) runs on the pool and is
// awaited; a cancel answers at once instead and leaves that step to remove the file whenever the
// file system lets it return, unless the rename has begun: then its outcome is the answer. Either
// may come before the task suspends, or while it does.
shell::Task<Outcome> settle(std::shared_ptr<DownloadSink> sink, Outcome received, shell::CancelToken cancel) {
    auto first = std::make_shared<FirstOf>();
    auto on_cancel = cancel.on_cancel([first, sink] {
        if (sink->abandon()) first->give(std::unexpected(std::string(download_cancelled)));
    });
    sink->finish(std::move(received), [first](Outcome outcome) { first->give(std::move(outcome)); });
    auto wait = [first](shell::Done<Outcome> done) { first->wait(std::move(done)); };
    co_return co_await shell::suspend_until<Outcome>(std::move(wait));
}

}  // namespace

shell::Task<std::expected<void, std::string>> download(shell::Runtime& runtime, DownloadJob job,
                                                       DownloadProgress progress, shell::CancelToken cancel) {
    auto post = [&runtime](shell::Work work) { runtime.post_blocking(std::move(work)); };
    auto sink = DownloadSink::create(post, job.destination, job.limits.bytes, job.target);
    auto transfer = DownloadTransfer::create(job.url, job.limits.time, *sink, std::move(progress));
    if (!transfer) co_return std::unexpected(transfer.error());
    CURL* easy = (*transfer)->easy();
    shell::NetworkLoop& net = runtime.net();
    sink->on_room([&net, easy] { net.unpause(easy); });
    CURLcode code = co_await net.perform(easy, cancel);
    sink->on_room(nullptr);  // before the handle goes
    Outcome received =
        cancel.cancelled() ? std::unexpected(std::string(download_cancelled)) : (*transfer)->finish(code);
    co_return co_await settle(sink, std::move(received), cancel);
}

}  // namespace qav::files
