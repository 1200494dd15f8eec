#pragma once
// Byte progress of a long operation, as {sent, total} messages to the page.
#include <cstdint>
#include <functional>
#include <memory>

#include "files/download_progress.hpp"
#include "shell/channel.hpp"

namespace qav::files {

using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;

inline Progress progress_over(shell::ProgressChannel channel) {
    return [channel = std::move(channel)](std::uint64_t sent, std::uint64_t total) {
        channel.send({{"sent", sent}, {"total", total}});
    };
}

// An upload reports every chunk, hundreds a second from a fast disk, and each message is a script
// the web view runs on its main thread: at most one passes per interval, with the first, and every
// one that says all is sent.
inline Progress paced(Progress progress) {
    auto throttle = std::make_shared<ProgressThrottle>(
        [progress = std::move(progress)](std::uint64_t sent, std::optional<std::uint64_t> total) {
            progress(sent, total.value_or(0));
        });
    return [throttle](std::uint64_t sent, std::uint64_t total) {
        if (sent < total) throttle->report(sent, total);
        else throttle->final(sent, total);
    };
}

}  // namespace qav::files
