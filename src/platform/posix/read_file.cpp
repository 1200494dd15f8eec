/*
 * Reads through a POSIX descriptor that the object owns and closes. Sequential and positioned
 * reads retry when a signal interrupts them, and the size comes from fstat. Filling SharedBytes
 * copies inside the kernel, with the generic path as a fallback.
 */
#include "platform/posix/read_file.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qav::platform {

PosixReadFile::~PosixReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, OsError> PosixReadFile::read(std::span<std::uint8_t> into) {
    for (;;) {
        ssize_t n = ::read(fd_, into.data(), into.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(os_error(errno));
    }
}

std::expected<std::size_t, OsError> PosixReadFile::read_at(std::uint64_t offset, std::span<std::uint8_t> into) {
    // An offset larger than off_t can hold is read as end of file (zero bytes) instead of turning
    // negative.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;  // past any file's end
    for (;;) {
        ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(os_error(errno));
    }
}

std::expected<std::uint64_t, OsError> PosixReadFile::size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(os_error(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

std::expected<std::size_t, OsError> PosixReadFile::read_into(shell::SharedBytes& out, std::size_t max) {
    // File to memory file inside the kernel: the bytes never pass through a buffer of ours.
    auto n = out.append_from(fd_, max);
    if (n) return *n;
    // EINVAL from the kernel copy means this file can't be copied that way, so the base class's
    // version does the read instead.
    if (n.error() == std::errc::invalid_argument) return ReadFile::read_into(out, max);  // a file it cannot copy
    return std::unexpected(os_error(n.error().value()));
}

}  // namespace qav::platform
