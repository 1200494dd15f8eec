#pragma once
// A node stand-in on 127.0.0.1 that accepts every connection and never answers or reads: whatever
// is sent to it waits until the sender gives up or is cancelled. On Asio, so that both systems run it.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace qav::test {

class SilentNode {
public:
    SilentNode() : acceptor_(context_, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        port_ = acceptor_.local_endpoint().port();
        accept();
        running_ = std::thread([this] { context_.run(); });
    }
    ~SilentNode() {
        context_.stop();
        running_.join();
    }
    SilentNode(const SilentNode&) = delete;
    SilentNode& operator=(const SilentNode&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::size_t accepted() const {
        std::lock_guard lock(mutex_);
        return connections_.size();
    }

private:
    void accept() {
        acceptor_.async_accept([this](std::error_code error, asio::ip::tcp::socket connection) {
            if (error) return;
            {
                std::lock_guard lock(mutex_);
                connections_.push_back(std::move(connection));  // held open, never read
            }
            accept();
        });
    }

    asio::io_context context_;
    asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    std::vector<asio::ip::tcp::socket> connections_;
    std::thread running_;
};

}  // namespace qav::test
