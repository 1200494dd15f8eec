/*
 * Builds full paths to programs in the system and Windows folders. If a folder's path can't be
 * read whole, the result falls back to the bare name.
 */
#include "platform/windows/system_programs.hpp"

#include <windows.h>

namespace qav::platform {
namespace {

std::filesystem::path in_folder(UINT (*folder_of)(wchar_t*, UINT), std::wstring_view name) {
    wchar_t folder[MAX_PATH];
    UINT length = folder_of(folder, MAX_PATH);
    // Zero means the call failed. A length of MAX_PATH or more is the size the path would need, so
    // the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH) return std::filesystem::path(name);
    return std::filesystem::path(std::wstring(folder, length)) / name;
}

}  // namespace

std::filesystem::path system_program(std::wstring_view name) { return in_folder(::GetSystemDirectoryW, name); }

std::filesystem::path windows_program(std::wstring_view name) { return in_folder(::GetWindowsDirectoryW, name); }

}  // namespace qav::platform
