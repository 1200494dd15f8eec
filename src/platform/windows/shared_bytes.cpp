// Large raw-byte replies travel in a sealed memory file only under the GTK web view, whose page
// extension maps it. The Windows web view has no such extension yet, so no memory file is ever
// made: every caller then takes its plain path (a heap buffer), as it does where making one fails.
// The platform layer's reads refer to this type, hence it lives with the Windows backend.
#include <system_error>

#include "shell/shared_bytes.hpp"

namespace qav::shell {

namespace {
std::unexpected<std::error_code> unavailable() {
    return std::unexpected(std::make_error_code(std::errc::not_supported));
}
}  // namespace

std::expected<SharedBytes, std::error_code> SharedBytes::create() { return unavailable(); }

std::expected<SharedBytes, std::error_code> SharedBytes::copy_of(std::span<const std::uint8_t>) {
    return unavailable();
}

SharedBytes::SharedBytes(SharedBytes&& other) noexcept : fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
}

SharedBytes& SharedBytes::operator=(SharedBytes&& other) noexcept {
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
    return *this;
}

SharedBytes::~SharedBytes() = default;

std::expected<void, std::error_code> SharedBytes::append(std::span<const std::uint8_t>) { return unavailable(); }

std::expected<std::size_t, std::error_code> SharedBytes::append_from(int, std::size_t) { return unavailable(); }

std::expected<std::vector<std::uint8_t>, std::error_code> SharedBytes::copy() const { return unavailable(); }

std::expected<int, std::error_code> SharedBytes::seal() && { return unavailable(); }

}  // namespace qav::shell
