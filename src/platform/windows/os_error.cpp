#include "platform/os_error.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace qav::platform {

// The system's message for a Windows error code (GetLastError's), in the user's language, without
// the line break the system ends it with.
OsError os_error(int code) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer ? buffer : L"", length);
    if (buffer) ::LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return OsError{code, "Unknown error"};
    return OsError{code, narrow_lossy(message)};
}

}  // namespace qav::platform
