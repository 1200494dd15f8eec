#pragma once
// The network loop: one thread drives a libcurl multi handle that performs every HTTP transfer of
// the host (the HTTP proxy's requests, uploads, downloads). A task configures an easy handle with
// its own callbacks and awaits perform(); it holds no thread while the transfer runs.
//
// The easy handle's callbacks run on the network thread. They must never block, not even on a file
// (a network share or a sleeping disk can hang): to push back, a write callback returns
// CURL_WRITEFUNC_PAUSE (a read callback CURL_READFUNC_PAUSE) and whoever drains or fills the data
// later calls unpause().
#include <curl/curl.h>

#include <memory>

#include "shell/cancel.hpp"
#include "shell/task.hpp"

namespace qav::shell {

class NetworkLoop {
public:
    NetworkLoop();   // initialises libcurl for the process (once) and starts the network thread
    ~NetworkLoop();  // ends the transfers still running, as cancelled, and joins the thread
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    // Runs the transfer configured on easy until it ends and gives curl's result. A cancel, set
    // from any thread before or during the transfer, removes it at once and completes the await
    // with CURLE_ABORTED_BY_CALLBACK. The caller owns easy and everything its callbacks use, and
    // keeps them alive until the await completes; afterwards easy is no longer in the loop and may
    // be read (curl_easy_getinfo), reused or cleaned up.
    Task<CURLcode> perform(CURL* easy, CancelToken cancel = {});

    // The same with a callback instead of an await: done runs on the network thread.
    void start(CURL* easy, CancelToken cancel, Done<CURLcode> done);

    // Resumes a transfer that paused itself from a callback; from any thread. No effect on a
    // transfer that is not running.
    void unpause(CURL* easy);

    // Transfers running now (for tests and benchmarks).
    std::size_t running() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace qav::shell
