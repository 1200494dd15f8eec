#pragma once
// A node stand-in on 127.0.0.1 that writes its answer as raw bytes, so a test can cut it anywhere
// an HTTP library would not: it reads each request's head and its whole declared body, then sends
// the scripted pieces in order, waiting `pause` (or until release()) before each piece after the
// first, and closes the connection.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qav::test {

class RawServer {
public:
    explicit RawServer(std::vector<std::string> pieces, std::chrono::milliseconds pause = {});
    ~RawServer();

    std::string url(const std::string& path = "/") const;
    // Requests whose head and whole declared body arrived.
    std::size_t requests() const;
    // Ends the pause before the next piece at once.
    void release();

private:
    void serve();
    void answer(asio::ip::tcp::socket& socket);
    bool wait(std::chrono::milliseconds pause);  // false once the server stops

    std::vector<std::string> pieces_;
    std::chrono::milliseconds pause_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool stopping_ = false;
    bool released_ = false;
    std::size_t requests_ = 0;
};

}  // namespace qav::test
