#pragma once
// File Explorer's command line for showing a file selected in its folder.
#include <filesystem>
#include <string>

namespace qav::platform {

// "{explorer} /select, "{file}"". Explorer does not read its command line by the usual parser rules:
// it splits its switches at commas, so a bare path holding a comma would be cut there and the wrong
// folder shown. The path is therefore always quoted, blanks or not, and given with backslashes only.
std::wstring reveal_command_line(const std::filesystem::path& explorer, const std::filesystem::path& file);

}  // namespace qav::platform
