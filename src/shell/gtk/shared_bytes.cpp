/*
 * Keeps bytes in an anonymous memory file: `create` makes the file, `append` and `append_from` add
 * bytes at the file's write position while `size_` counts them, and `copy` reads them back into a
 * vector. `seal` locks the file against change and gives up its descriptor. The object alone owns
 * the descriptor. Moves hand it over and leave -1 and size 0 behind, and the destructor closes
 * whatever is still held. After `seal` the object holds nothing, so `seal` must be the last call
 * that uses it.
 */
#include "shell/shared_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qav::shell {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::expected<SharedBytes, std::error_code> SharedBytes::create() {
    // `MFD_ALLOW_SEALING` is what lets `seal`'s `F_ADD_SEALS` succeed later. `MFD_CLOEXEC` keeps
    // the descriptor out of programs this process executes.
    int fd = memfd_create("qav-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return std::unexpected(last_error());
    return SharedBytes(fd);
}

std::expected<SharedBytes, std::error_code> SharedBytes::copy_of(std::span<const std::uint8_t> bytes) {
    auto shared = create();
    if (!shared) return shared;
    if (auto written = shared->append(bytes); !written) return std::unexpected(written.error());
    return shared;
}

SharedBytes::SharedBytes(SharedBytes&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

SharedBytes& SharedBytes::operator=(SharedBytes&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SharedBytes::~SharedBytes() {
    if (fd_ >= 0) close(fd_);
}

std::expected<void, std::error_code> SharedBytes::append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 would otherwise loop forever, so it is reported as no space left.
        if (n <= 0) return std::unexpected(n < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        size_ += static_cast<std::uint64_t>(n);
    }
    return {};
}

std::expected<std::size_t, std::error_code> SharedBytes::append_from(int descriptor, std::size_t max) {
    for (;;) {
        // With a null offset, `sendfile` reads from the source descriptor's own position and
        // advances it. One call moves at most `max` bytes, and 0 means the source has nothing
        // more, so a caller loops until it gets 0.
        ssize_t n = sendfile(fd_, descriptor, nullptr, max);
        if (n >= 0) {
            size_ += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) continue;
        if (errno == ENOSYS) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        return std::unexpected(last_error());
    }
}

std::expected<std::vector<std::uint8_t>, std::error_code> SharedBytes::copy() const {
    std::vector<std::uint8_t> bytes(size_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // `pread` reads from offset 0 by position, so the write position left by the appends does
        // not matter here.
        ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_error());
        if (n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));  // cut short under us
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

std::expected<int, std::error_code> SharedBytes::seal() && {
    // Sealed, so nothing can change the bytes after the page has them.
    if (fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return std::unexpected(last_error());
    // The object is left empty, like a moved-from one, so its destructor closes nothing and the
    // returned descriptor is the caller's alone.
    size_ = 0;
    return std::exchange(fd_, -1);
}

}  // namespace qav::shell
