#pragma once
// Text services that depend on the system: file names as UTF-8 and Unicode case folding.
#include <filesystem>
#include <string>
#include <string_view>

namespace qav::platform {

// A path (or one of its components) as UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// UTF-8 text (from the page, a URL, a file name we made) as a path. Never std::filesystem::path of a
// std::string: on Windows that reads the bytes in the process's code page, not as UTF-8.
std::filesystem::path text_path(std::string_view utf8);

// Lower case by the full Unicode rules (not only A-Z). The input is valid UTF-8.
std::string unicode_lower(std::string_view utf8);

}  // namespace qav::platform
