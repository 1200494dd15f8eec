#pragma once
// One HTTP request of the page, performed on the network loop, its response body handed over in
// parts as the page asks for them. Nothing waits on a thread: a reader that arrives before its data
// leaves a callback, and the transfer pauses itself while too much is buffered.
#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/cancel.hpp"
#include "shell/net_loop.hpp"
#include "shell/response_check.hpp"
#include "shell/task.hpp"

namespace qav::plugins {

struct HttpRequestSpec {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool has_body = false;
};

struct HttpResponseHead {
    long status = 0;
    std::string status_text;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The head, or the transfer's error text when no response arrived.
using HeadOutcome = std::expected<HttpResponseHead, std::string>;
// The next part of the body (empty at its end), or the transfer's error text.
using PartOutcome = std::expected<std::vector<std::uint8_t>, std::string>;

class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
public:
    explicit HttpTransfer(HttpRequestSpec spec);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Hands the request to the network loop; only the first call does anything.
    void start(shell::NetworkLoop& net);
    // done runs once, from any thread, when the head (or the failure) is known.
    void when_head(shell::Done<HeadOutcome> done);
    // done runs once, from any thread, when body data, its end or a failure is there. Readers are
    // served in the order they asked.
    void when_part(shell::Done<PartOutcome> done);
    // From any thread, at once: the loop drops the request and every reader gets "Request cancelled".
    void cancel();

private:
    using Deliveries = std::vector<shell::Work>;

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    void configure();
    void finish(CURLcode code);
    void take_head();                      // with the mutex held, on the network thread
    bool followed() const;                 // with the mutex held
    Deliveries serve(bool& unpause);       // with the mutex held
    void deliver(Deliveries deliveries, bool unpause);  // without it
    template <class Readers, class Reader>
    void wait_in(Readers& readers, Reader reader);      // queues a reader and serves what is there

    HttpRequestSpec spec_;
    CURL* easy_;
    curl_slist* header_list_ = nullptr;
    shell::CancelToken cancel_;
    shell::NetworkLoop* net_ = nullptr;

    std::mutex mutex_;
    bool started_ = false;
    HttpResponseHead head_;
    shell::ResponseCheck check_;
    bool head_ready_ = false;
    std::deque<std::vector<std::uint8_t>> parts_;
    std::size_t buffered_ = 0;
    bool paused_ = false;
    bool finished_ = false;
    std::string error_;
    std::vector<shell::Done<HeadOutcome>> head_readers_;
    std::deque<shell::Done<PartOutcome>> part_readers_;
};

}  // namespace qav::plugins
