#include "platform/windows/process.hpp"

#include <windows.h>

#include <cstddef>
#include <memory>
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

// The handles a child may inherit, and no other. Queries run at the same time from different threads
// (the main thread's and a pool thread's) each make an inheritable pipe; a child that inherited
// everything would hold the other query's write end, and that query would read until it ended.
class InheritOnly {
public:
    static std::expected<std::unique_ptr<InheritOnly>, OsError> make(std::vector<HANDLE> handles) {
        auto made = std::unique_ptr<InheritOnly>(new InheritOnly(std::move(handles)));
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        made->storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(made->storage_.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return std::unexpected(last_error());
        made->list_ = list;
        // The list points at the handles, which must stay where they are until the child is made.
        if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, made->handles_.data(),
                                         made->handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            return std::unexpected(last_error());
        return made;
    }
    ~InheritOnly() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }
    InheritOnly(const InheritOnly&) = delete;
    InheritOnly& operator=(const InheritOnly&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    explicit InheritOnly(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    std::vector<HANDLE> handles_;
    std::vector<std::byte> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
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
    std::vector<HANDLE> own = {write_end};
    if (nothing.h != INVALID_HANDLE_VALUE) own.push_back(nothing.h);
    auto only_own = InheritOnly::make(std::move(own));
    if (!only_own) return std::unexpected(only_own.error());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nothing.h;
    startup.StartupInfo.hStdOutput = write_end;
    startup.StartupInfo.hStdError = nothing.h;
    startup.lpAttributeList = (*only_own)->list();
    auto process = create(program, command_line(program.native(), arguments), flags | EXTENDED_STARTUPINFO_PRESENT,
                          startup.StartupInfo, true);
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
