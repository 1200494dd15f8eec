#include "platform/windows/process.hpp"

#include <windows.h>

#include <utility>

namespace qav::platform {
namespace {

OsError last_error() { return os_error(static_cast<int>(::GetLastError())); }

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE value) : h(value) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

// A full path is started as it is; a bare name is left to the system's program search, which only
// happens when the name is the start of the command line and no application name is given.
std::expected<PROCESS_INFORMATION, OsError> create(const std::filesystem::path& program, std::wstring line,
                                                   DWORD flags, STARTUPINFOW& startup, bool inherit) {
    const wchar_t* application = program.has_parent_path() ? program.c_str() : nullptr;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(application, line.data(), nullptr, nullptr, inherit, flags | CREATE_UNICODE_ENVIRONMENT,
                          nullptr, nullptr, &startup, &process))
        return std::unexpected(last_error());
    return process;
}

}  // namespace

std::wstring quote_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    return always_quoted(argument);
}

std::wstring always_quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: double them there, keep them elsewhere.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');  // before the closing quote
    out += L'"';
    return out;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line = quote_argument(program);
    for (const auto& argument : arguments) line += L" " + quote_argument(argument);
    return line;
}

std::expected<void, OsError> start_process(const std::filesystem::path& program,
                                           const std::vector<std::wstring>& arguments, std::uint32_t flags) {
    return start_command_line(program, command_line(program.native(), arguments), flags);
}

std::expected<void, OsError> start_command_line(const std::filesystem::path& program, std::wstring line,
                                                std::uint32_t flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    auto process = create(program, std::move(line), flags, startup, false);
    if (!process) return std::unexpected(process.error());
    ::CloseHandle(process->hThread);
    ::CloseHandle(process->hProcess);
    return {};
}

std::expected<std::string, OsError> run_captured(const std::filesystem::path& program,
                                                 const std::vector<std::wstring>& arguments, std::uint32_t flags) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inheritable, 0)) return std::unexpected(last_error());
    Handle reader(read_end), writer(write_end);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);  // only the child's end is passed on
    Handle nothing(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.h;
    startup.hStdOutput = write_end;
    startup.hStdError = nothing.h;
    auto process = create(program, command_line(program.native(), arguments), flags, startup, true);
    if (!process) return std::unexpected(process.error());
    Handle child(process->hProcess), thread(process->hThread);
    // Our copy of the write end must go, or reading would never see the end of the output.
    ::CloseHandle(std::exchange(writer.h, nullptr));

    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    ::WaitForSingleObject(child.h, INFINITE);
    return output;
}

}  // namespace qav::platform
