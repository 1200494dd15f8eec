#pragma once
// Byte progress of a long operation, as {sent, total} messages to the page.
#include <cstdint>
#include <functional>

#include "shell/channel.hpp"

namespace qav::files {

using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;

inline Progress progress_over(shell::ProgressChannel channel) {
    return [channel = std::move(channel)](std::uint64_t sent, std::uint64_t total) {
        channel.send({{"sent", sent}, {"total", total}});
    };
}

}  // namespace qav::files
