#include "platform/launch.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/windows/explorer.hpp"
#include "platform/windows/process.hpp"
#include "platform/windows/system_programs.hpp"
#include "platform/windows/wide.hpp"

namespace qav::platform {

// The shell may hand the URL to a handler that needs COM on this thread.
std::expected<void, std::string> open_with_default_handler(const std::string& url) {
    HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ::SetLastError(ERROR_SUCCESS);
    auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    DWORD error = ::GetLastError();
    if (SUCCEEDED(com)) ::CoUninitialize();
    if (result > 32) return {};
    return std::unexpected(os_error(static_cast<int>(error ? error : ERROR_NO_ASSOCIATION)).text());
}

std::wstring reveal_command_line(const std::filesystem::path& explorer, const std::filesystem::path& file) {
    std::filesystem::path shown = file;
    shown.make_preferred();  // Explorer takes backslashes only
    return command_line(explorer.native(), {L"/select,"}) + L" " + always_quoted(shown.native());
}

// File Explorer with "/select," and the path opens the folder with the file selected. Whether it
// showed the file is not something Explorer reports.
std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file) {
    auto explorer = windows_program(L"explorer.exe");
    auto started = start_command_line(explorer, reveal_command_line(explorer, file), 0);
    if (!started) return std::unexpected(started.error().text());
    return {};
}

void show_in_folder_later(const std::filesystem::path& file) { (void)reveal_in_folder(file); }

}  // namespace qav::platform
