#pragma once
// Text services that depend on the system: file names as UTF-8 and Unicode case folding.
#include <filesystem>
#include <string>
#include <string_view>

namespace qav::platform {

// A path (or one of its components) as UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Lower case by the full Unicode rules (not only A-Z). The input is valid UTF-8.
std::string unicode_lower(std::string_view utf8);

}  // namespace qav::platform
