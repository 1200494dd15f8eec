#pragma once
// The folders the save commands start in or write to.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/services.hpp"

namespace qav::files {

// Where a save dialog starts: the known folder when it exists, else nothing (the dialog then opens
// wherever the system puts it).
std::optional<std::filesystem::path> dialog_start_folder(platform::Services& services, platform::KnownFolder folder);

// "QAV" in the user's Videos folder, created with any missing parents.
std::expected<std::filesystem::path, std::string> teaser_folder(platform::Services& services);

}  // namespace qav::files
