#pragma once
// A node stand-in on 127.0.0.1 that accepts every connection and never answers or reads: whatever
// is sent to it waits until the sender gives up or is cancelled.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qav::test {

class SilentNode {
public:
    SilentNode() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1024);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] {
            for (;;) {
                int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) return;  // the listener was shut down
                std::lock_guard lock(mutex_);
                connections_.push_back(connection);
            }
        });
    }
    ~SilentNode() {
        ::shutdown(listener_, SHUT_RDWR);
        accepting_.join();
        ::close(listener_);
        for (int connection : connections_) ::close(connection);
    }
    SilentNode(const SilentNode&) = delete;
    SilentNode& operator=(const SilentNode&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::size_t accepted() const {
        std::lock_guard lock(mutex_);
        return connections_.size();
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread accepting_;
    mutable std::mutex mutex_;
    std::vector<int> connections_;
};

}  // namespace qav::test
