#pragma once
// A file descriptor open for reading. POSIX has no share modes: other processes may always read,
// write and delete an open file.
#include "platform/services.hpp"

namespace qav::platform {

class PosixReadFile final : public ReadFile {
public:
    explicit PosixReadFile(int fd) : fd_(fd) {}
    ~PosixReadFile() override;
    PosixReadFile(const PosixReadFile&) = delete;
    PosixReadFile& operator=(const PosixReadFile&) = delete;

    std::expected<std::size_t, OsError> read(std::span<std::uint8_t> into) override;
    std::expected<std::size_t, OsError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override;
    std::expected<std::uint64_t, OsError> size() override;
    std::expected<std::size_t, OsError> read_into(shell::SharedBytes& out, std::size_t max) override;
    int descriptor() const override { return fd_; }

private:
    int fd_;
};

}  // namespace qav::platform
