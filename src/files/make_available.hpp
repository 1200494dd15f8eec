#pragma once
// Making an online-only file local by reading it once, front to back: the reading is what makes
// its cloud client bring it down to the disk.
#include <expected>
#include <string>
#include <string_view>

#include "files/picked.hpp"
#include "files/progress.hpp"
#include "shell/runtime.hpp"
#include "shell/task.hpp"

namespace qav::files {

inline constexpr std::size_t make_available_chunk = 1 << 20;

// Cancelled through the UploadRegistry under upload_id, like an upload. Every file-system call (and
// the process list) runs on the blocking pool, one chunk at a time.
shell::Task<std::expected<void, std::string>> make_available(Picked& picked, shell::Runtime& runtime,
                                                             std::string id, std::string upload_id, Progress progress);

inline constexpr std::string_view onedrive_not_running =
    "OneDrive isn't running, so this video can't be downloaded from the cloud.     Start OneDrive (Start menu, "
    "then OneDrive), wait until it's signed in, then press Post again.";

}  // namespace qav::files
