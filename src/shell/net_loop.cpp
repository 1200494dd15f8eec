/*
 * One thread drives a libcurl multi handle, and other threads hand it new transfers and unpause
 * requests through queues under the mutex, waking it with curl_multi_wakeup. Each round the thread
 * drains those queues, admits transfers into a map keyed by easy handle, resumes paused ones, ends
 * cancelled ones, lets curl perform, collects finished ones and then polls. An admitted transfer
 * leaves through finish, which takes the handle out of the multi and the map before calling done.
 * Once stopping is set, queued starts and transfers still running all complete with
 * CURLE_ABORTED_BY_CALLBACK, and the destructor joins the thread.
 */
#include "shell/net_loop.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qav::shell {
namespace {

// How long the loop sleeps when nothing happens; curl shortens it for its own timers.
constexpr int idle_poll_ms = 1000;

}  // namespace

struct NetworkLoop::Loop {
    struct Start {
        CURL* easy;
        CancelToken cancel;
        Done<CURLcode> done;
    };
    struct Running {
        CancelToken cancel;
        Done<CURLcode> done;
        CancelToken::Subscription woken_on_cancel;
    };

    CURLM* multi = curl_multi_init();
    // Atomic so that running() can read it from any thread without the mutex.
    std::atomic<std::size_t> count{0};
    // Set by any cancel callback, so finish_cancelled scans the map only after some token has
    // fired, not on every round.
    std::atomic<bool> cancel_seen{false};

    // Handed over from other threads, taken by the network thread.
    std::mutex mutex;
    std::vector<Start> starting;
    std::vector<CURL*> unpausing;
    bool stopping = false;

    // The network thread's own.
    std::unordered_map<CURL*, Running> running;
    std::thread thread;

    void wake() { curl_multi_wakeup(multi); }
    void run();
    void admit(Start start);
    void finish(CURL* easy, CURLcode code);
    void finish_cancelled();
    void finish_done();
};

void NetworkLoop::Loop::admit(Start start) {
    // A token already cancelled never reaches curl; done runs at once on the network thread.
    if (start.cancel.cancelled()) return start.done(CURLE_ABORTED_BY_CALLBACK);
    if (CURLMcode added = curl_multi_add_handle(multi, start.easy); added != CURLM_OK)
        return start.done(CURLE_FAILED_INIT);
    ++count;
    auto& entry = running[start.easy];
    entry.cancel = start.cancel;
    entry.done = std::move(start.done);
    // Set after the entry exists: a cancel that lands now is seen on this very round.
    entry.woken_on_cancel = start.cancel.on_cancel([this] {
        cancel_seen = true;
        wake();
    });
}

void NetworkLoop::Loop::finish(CURL* easy, CURLcode code) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    curl_multi_remove_handle(multi, easy);
    // The entry is moved out and erased before done runs, so done finds easy out of the multi and
    // the map and may reuse or clean it up.
    Running entry = std::move(it->second);
    running.erase(it);
    --count;
    entry.woken_on_cancel = {};
    entry.done(code);
}

void NetworkLoop::Loop::finish_cancelled() {
    // The flag is cleared before the scan, so a cancel landing during the scan sets it again and
    // is handled on the next round.
    if (!cancel_seen.exchange(false)) return;
    // Handles are collected first because finish erases from running, which would break the loop
    // over it.
    std::vector<CURL*> cancelled;
    for (auto& [easy, entry] : running)
        if (entry.cancel.cancelled()) cancelled.push_back(easy);
    for (CURL* easy : cancelled) finish(easy, CURLE_ABORTED_BY_CALLBACK);
}

void NetworkLoop::Loop::finish_done() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
}

void NetworkLoop::Loop::run() {
    for (;;) {
        std::vector<Start> admitted;
        std::vector<CURL*> resumed;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            // Swapping keeps the lock only for the exchange; admit and done then run without it.
            admitted.swap(starting);
            resumed.swap(unpausing);
            stop = stopping;
        }
        if (stop) {
            for (Start& start : admitted) start.done(CURLE_ABORTED_BY_CALLBACK);
            break;
        }
        for (Start& start : admitted) admit(std::move(start));
        for (CURL* easy : resumed)
            if (running.contains(easy)) curl_easy_pause(easy, CURLPAUSE_CONT);
        // Cancels are handled before perform, so a cancelled transfer is out of the multi before
        // curl runs its callbacks again.
        finish_cancelled();
        int still_running = 0;
        curl_multi_perform(multi, &still_running);
        finish_done();
        // Returns early on socket activity or a wakeup, otherwise after at most idle_poll_ms.
        curl_multi_poll(multi, nullptr, 0, idle_poll_ms, nullptr);
    }
    std::vector<CURL*> left;
    for (auto& [easy, entry] : running) left.push_back(easy);
    for (CURL* easy : left) finish(easy, CURLE_ABORTED_BY_CALLBACK);
}

NetworkLoop::NetworkLoop() {
    // The only place libcurl is initialised: every transfer of the host goes through this loop.
    static std::once_flag global;
    // call_once makes a second NetworkLoop skip the global init.
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    loop_ = std::make_unique<Loop>();
    // The raw pointer stays valid because the destructor joins the thread before loop_ is
    // destroyed.
    loop_->thread = std::thread([loop = loop_.get()] { loop->run(); });
}

NetworkLoop::~NetworkLoop() {
    {
        std::lock_guard lock(loop_->mutex);
        loop_->stopping = true;
    }
    loop_->wake();
    loop_->thread.join();
    // Cleaned up only after the join, since run uses multi until it returns.
    curl_multi_cleanup(loop_->multi);
}

void NetworkLoop::start(CURL* easy, CancelToken cancel, Done<CURLcode> done) {
    {
        std::lock_guard lock(loop_->mutex);
        if (!loop_->stopping) {
            loop_->starting.push_back({easy, std::move(cancel), std::move(done)});
            // Clearing done marks the start as queued; if stopping was already set, done is still
            // set and runs at once on the caller's thread.
            done = nullptr;
        }
    }
    if (done) return done(CURLE_ABORTED_BY_CALLBACK);
    loop_->wake();
}

Task<CURLcode> NetworkLoop::perform(CURL* easy, CancelToken cancel) {
    // A by-reference capture is enough because suspend_until calls start at once, while easy and
    // cancel are still alive.
    co_return co_await suspend_until<CURLcode>([&](Done<CURLcode> done) { start(easy, cancel, std::move(done)); });
}

void NetworkLoop::unpause(CURL* easy) {
    {
        std::lock_guard lock(loop_->mutex);
        loop_->unpausing.push_back(easy);
    }
    loop_->wake();
}

std::size_t NetworkLoop::running() const { return loop_->count.load(); }

}  // namespace qav::shell
