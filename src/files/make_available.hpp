#pragma once
// Making an online-only file local by reading it once, front to back: the reading is what makes
// its cloud client bring it down to the disk.
#include <expected>
#include <string>
#include <string_view>

#include "files/picked.hpp"
#include "files/progress.hpp"
#include "shell/runtime.hpp"

namespace qav::files {

inline constexpr std::size_t make_available_chunk = 1 << 20;

// Cancelled through the UploadRegistry under upload_id, like an upload.
std::expected<void, std::string> make_available(Picked& picked, shell::Runtime& runtime, std::string_view id,
                                                const std::string& upload_id, const Progress& progress);

inline constexpr std::string_view onedrive_not_running =
    "OneDrive isn't running, so this video can't be downloaded from the cloud.     Start OneDrive (Start menu, "
    "then OneDrive), wait until it's signed in, then press Post again.";

}  // namespace qav::files
