/*
 * Collects channel messages from any thread into one pending string of array entries and hands
 * them to the page as a single deliver script on the window's thread. queue posts a drain only
 * when none is scheduled. drain_when_due spaces drains at least the interval apart, and flush
 * drains at once. Posted work holds a shared pointer, so the sink lives until its drain runs.
 */
#include "shell/batching_sink.hpp"

#include <chrono>
#include <mutex>

namespace qav::shell {
namespace {

constexpr std::chrono::milliseconds drain_interval{50};

class BatchingSink final : public ChannelSink, public std::enable_shared_from_this<BatchingSink> {
public:
    explicit BatchingSink(PageHooks hooks) : hooks_(std::move(hooks)) {}

    void deliver(std::uint32_t channel, std::uint64_t index, std::string json) override {
        queue("[" + std::to_string(channel) + "," + std::to_string(index) + "," + json + "]");
    }

    // The end entry carries a null message and a true flag after the index.
    void end(std::uint32_t channel, std::uint64_t index) override {
        queue("[" + std::to_string(channel) + "," + std::to_string(index) + ",null,true]");
    }

    void flush() override { drain(); }

private:
    void queue(std::string entry) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            if (!pending_.empty()) pending_ += ',';
            pending_ += entry;
            schedule = !scheduled_;
            scheduled_ = true;
        }
        // Posting happens outside the lock. shared_from_this requires shared ownership, which
        // make_batching_sink provides.
        if (schedule) hooks_.post([self = shared_from_this()] { self->drain_when_due(); });
    }

    // On the window's thread: at once after a quiet interval, else once the interval is over.
    void drain_when_due() {
        // If the last drain was 20 ms ago, the wait is 30 ms. Once 50 ms or more have passed, the
        // wait is zero or negative and the drain runs now. Rounding up keeps the wait from falling
        // short.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(last_drain_ + drain_interval - Clock::now());
        if (wait.count() <= 0) return drain();
        hooks_.run_after(static_cast<unsigned>(wait.count()), [self = shared_from_this()] { self->drain(); });
    }

    void drain() {
        last_drain_ = Clock::now();
        std::string batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
            // Cleared together with the swap, so an entry queued after this point schedules a
            // fresh drain.
            scheduled_ = false;
        }
        if (!batch.empty()) hooks_.run("window.__QAV__&&window.__QAV__.deliver([" + batch + "]);");
    }

    using Clock = std::chrono::steady_clock;

    PageHooks hooks_;
    Clock::time_point last_drain_{};  // window's thread only
    std::mutex mutex_;
    std::string pending_;
    bool scheduled_ = false;
};

}  // namespace

std::shared_ptr<ChannelSink> make_batching_sink(PageHooks hooks) { return std::make_shared<BatchingSink>(std::move(hooks)); }

}  // namespace qav::shell
