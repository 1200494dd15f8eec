#pragma once
// The system's own programs by their full path: a bare name would also be looked for in the current
// folder, where anyone could have put a program of that name.
#include <filesystem>
#include <string_view>

namespace qav::platform {

// "{System32}\{name}", e.g. tasklist.exe.
std::filesystem::path system_program(std::wstring_view name);

// "{Windows folder}\{name}", e.g. explorer.exe.
std::filesystem::path windows_program(std::wstring_view name);

}  // namespace qav::platform
