#pragma once
// Starting programs on Windows: one command line built from separate arguments, so that the program's
// own parser (CommandLineToArgvW's rules) gives back exactly the arguments we meant.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os_error.hpp"

namespace qav::platform {

// One argument as the command-line parser reads it back: quoted when it is empty or holds a blank,
// tab or quote, with quotes and the backslashes before them escaped.
std::wstring quote_argument(const std::wstring& argument);

// The same, but in quotes whatever it holds: for programs that split their arguments themselves.
std::wstring always_quoted(const std::wstring& argument);

// The program's name followed by the arguments, each quoted as needed.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts the program and lets it run on its own; `flags` are the process creation flags. A program
// given without a folder is looked for where the system looks for programs.
std::expected<void, OsError> start_process(const std::filesystem::path& program,
                                           const std::vector<std::wstring>& arguments, std::uint32_t flags);

// The same with a command line built by the caller, which starts with the program's name.
std::expected<void, OsError> start_command_line(const std::filesystem::path& program, std::wstring line,
                                                std::uint32_t flags);

// Runs the program to its end and returns what it wrote to its standard output.
std::expected<std::string, OsError> run_captured(const std::filesystem::path& program,
                                                 const std::vector<std::wstring>& arguments, std::uint32_t flags);

}  // namespace qav::platform
