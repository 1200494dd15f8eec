#pragma once
// A file handle open for reading, shared for reading, writing and deleting with other processes.
#include <windows.h>

#include "platform/services.hpp"

namespace qav::platform {

class WindowsReadFile final : public ReadFile {
public:
    explicit WindowsReadFile(HANDLE handle) : handle_(handle) {}
    ~WindowsReadFile() override;
    WindowsReadFile(const WindowsReadFile&) = delete;
    WindowsReadFile& operator=(const WindowsReadFile&) = delete;

    std::expected<std::size_t, OsError> read(std::span<std::uint8_t> into) override;
    std::expected<std::size_t, OsError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override;
    std::expected<std::uint64_t, OsError> size() override;

private:
    HANDLE handle_;
    // Ours, not the handle's: a read at an offset moves the handle's position, which read() must not see.
    std::uint64_t position_ = 0;
};

}  // namespace qav::platform
