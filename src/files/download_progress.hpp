#pragma once
// How far a download has come, as {received, total} messages to the page: total is null when the
// server declared no length. Reports arrive far more often than anyone can read them, so at most
// one passes per interval, plus the last.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "shell/channel.hpp"

namespace qav::files {

using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

DownloadProgress download_progress_over(shell::ProgressChannel channel);

class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{100};

    explicit ProgressThrottle(DownloadProgress progress) : progress_(std::move(progress)) {}

    // Passes the report on when none has passed for an interval (the first always does).
    void report(std::uint64_t received, std::optional<std::uint64_t> total);
    // Passes the report on in any case.
    void final(std::uint64_t received, std::optional<std::uint64_t> total);

private:
    DownloadProgress progress_;
    std::optional<Clock::time_point> last_;
};

}  // namespace qav::files
