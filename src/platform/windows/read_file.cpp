/*
 * Reads a Windows file handle either sequentially, from a position kept in the object, or at any
 * offset. Every read is a positioned ReadFile, so the two kinds never move each other's place. The
 * destructor closes the handle.
 */
#include "platform/windows/read_file.hpp"

#include <algorithm>

namespace qav::platform {

WindowsReadFile::~WindowsReadFile() { ::CloseHandle(handle_); }

std::expected<std::size_t, OsError> WindowsReadFile::read(std::span<std::uint8_t> into) {
    auto n = read_at(position_, into);
    if (n) position_ += *n;
    return n;
}

std::expected<std::size_t, OsError> WindowsReadFile::read_at(std::uint64_t offset, std::span<std::uint8_t> into) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // One call reads at most 1 GiB (1 << 30), so the count fits a DWORD. A larger span gets a
    // short read, and the count returned says how much was filled.
    DWORD asked = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    DWORD got = 0;
    if (::ReadFile(handle_, into.data(), asked, &got, &at)) return got;
    DWORD error = ::GetLastError();
    // A positioned read at or past the end fails with this error rather than returning zero bytes,
    // so it is reported as end of file.
    if (error == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(os_error(static_cast<int>(error)));
}

std::expected<std::uint64_t, OsError> WindowsReadFile::size() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) return std::unexpected(os_error(static_cast<int>(::GetLastError())));
    return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace qav::platform
