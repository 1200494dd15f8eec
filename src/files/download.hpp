#pragma once
// The download routine that download_file and save_teaser share: one GET, its body streamed into a
// temporary file of its own beside the destination and renamed over the destination only once
// complete and on disk. However it fails, nothing is left at the destination or beside it. The
// file work runs on the blocking pool, never on the network thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "files/download_progress.hpp"
#include "files/download_target.hpp"
#include "shell/cancel.hpp"
#include "shell/runtime.hpp"

namespace qav::files {

struct DownloadLimits {
    std::chrono::seconds time;  // connecting, the answer and the whole body
    std::uint64_t bytes;
};

inline constexpr DownloadLimits file_download_limits{std::chrono::seconds(1800), 5200ull * 1024 * 1024};
inline constexpr DownloadLimits teaser_download_limits{std::chrono::seconds(120), 64ull * 1024 * 1024};

struct DownloadJob {
    std::string url;
    std::filesystem::path destination;
    DownloadLimits limits;
    MakeDownloadTarget target = new_file_beside;
};

// A cancel fails the download with download_cancelled at once, even while the file system holds up
// a write, the flush or the rename: the file is removed once it lets go.
shell::Task<std::expected<void, std::string>> download(shell::Runtime& runtime, DownloadJob job,
                                                       DownloadProgress progress = {},
                                                       shell::CancelToken cancel = {});

}  // namespace qav::files
