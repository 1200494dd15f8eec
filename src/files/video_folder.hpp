#pragma once
// The videos directly inside one folder, in the order a person expects to read them.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/services.hpp"

namespace qav::files {

// Regular files (following links) with a video extension, no descent into subfolders, sorted by
// sort_by_name. A folder that cannot be listed fails with the system error's own text.
std::expected<std::vector<std::filesystem::path>, std::string>
videos_in_folder(platform::Services& services, const std::filesystem::path& folder);

// Stable sort by the final component, lower-cased by the full Unicode rules and compared byte by
// byte; a path without a final component sorts first.
void sort_by_name(std::vector<std::filesystem::path>& paths);

}  // namespace qav::files
