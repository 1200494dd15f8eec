/*
 * Gives ReadFile a default read_into that copies through a stack buffer.
 */
#include <algorithm>
#include <array>

#include "platform/services.hpp"

namespace qav::platform {

std::expected<std::size_t, OsError> ReadFile::read_into(shell::SharedBytes& out, std::size_t max) {
    std::array<std::uint8_t, 64 * 1024> chunk;  // left unset: the read fills what is used
    // Each call reads at most 64 KiB, whatever max allows. An error or end of file returns before
    // anything is appended.
    auto n = read(std::span(chunk).first(std::min(max, chunk.size())));
    if (!n || *n == 0) return n;
    if (auto appended = out.append(std::span(chunk).first(*n)); !appended)
        return std::unexpected(os_error(appended.error()));
    return *n;
}

}  // namespace qav::platform
