#pragma once
// One HTTP request performed by libcurl on a blocking thread, its response body handed over in
// parts as the reader asks for them. The transfer pauses while too much is buffered.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

class HttpTransfer {
public:
    explicit HttpTransfer(HttpRequestSpec spec) : spec_(std::move(spec)) {}

    // Runs the whole transfer; call on a blocking thread.
    void perform();
    // Waits for the response head, or the transfer's error text.
    std::pair<HttpResponseHead, std::string> wait_head();
    // Waits for the next part of the body; empty at the end. The error text is set on failure.
    std::pair<std::vector<std::uint8_t>, std::string> next_part();
    void cancel();

private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    static int on_progress(void* self, long long, long long, long long, long long);
    void take_head();  // with the mutex held

    HttpRequestSpec spec_;
    void* curl_ = nullptr;  // the running easy handle, for reading the status from callbacks
    std::mutex mutex_;
    std::condition_variable changed_;
    HttpResponseHead head_;
    bool head_ready_ = false;
    std::deque<std::vector<std::uint8_t>> parts_;
    std::size_t buffered_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
    std::string error_;
};

}  // namespace qav::plugins
