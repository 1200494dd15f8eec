/*
 * Sends download progress to the page as JSON messages, and rate-limits the reports with
 * ProgressThrottle, which lets one through per interval and always lets the final one through.
 */
#include "files/download_progress.hpp"

namespace qav::files {

DownloadProgress download_progress_over(shell::ProgressChannel channel) {
    return [channel = std::move(channel)](std::uint64_t received, std::optional<std::uint64_t> total) {
        // total starts as null, so a download without a declared length still sends the key.
        nlohmann::ordered_json message{{"received", received}, {"total", nullptr}};
        if (total) message["total"] = *total;
        channel.send(message);
    };
}

void ProgressThrottle::report(std::uint64_t received, std::optional<std::uint64_t> total) {
    auto now = Clock::now();
    if (last_ && now - *last_ < interval) return;
    last_ = now;
    if (progress_) progress_(received, total);
}

void ProgressThrottle::final(std::uint64_t received, std::optional<std::uint64_t> total) {
    last_ = Clock::now();
    if (progress_) progress_(received, total);
}

}  // namespace qav::files
