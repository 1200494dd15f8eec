#pragma once
// Walking the boxes of an ISO base media file (MP4, QuickTime) by their headers alone: a 32-bit
// big-endian size and a four-character type, optionally a 64-bit size. Payloads are skipped by
// offset, never read, so media data of any size costs one header read per box.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "videoinfo/reader.hpp"

namespace qav::videoinfo {

inline constexpr std::uint64_t box_header_size = 8;
inline constexpr std::uint64_t long_box_header_size = 16;

struct Box {
    std::uint64_t payload = 0;       // file offset where the payload starts
    std::array<char, 4> type{};
    std::uint64_t next = 0;          // file offset just past the box
    bool is(std::string_view four_cc) const { return std::string_view(type.data(), 4) == four_cc; }
};

// Exactly n bytes from offset, or nothing on any read failure or end of file.
std::optional<std::vector<std::uint8_t>> read_exact_at(PositionedReader& file, std::uint64_t offset, std::size_t n);

// The box whose header starts at pos, if it lies wholly inside [pos, end). Size 1 means a 64-bit
// size follows the type; size 0 means the box runs to end.
std::optional<Box> read_box(PositionedReader& file, std::uint64_t pos, std::uint64_t end);

// The first box of the type in [start, end), visiting sibling boxes in order.
std::optional<Box> find_box(PositionedReader& file, std::uint64_t start, std::uint64_t end, std::string_view type);

// Calls visit for every box of the type in [start, end) until visit returns true or the walk ends.
void for_each_box(PositionedReader& file, std::uint64_t start, std::uint64_t end, std::string_view type,
                  const std::function<bool(const Box&)>& visit);

std::uint32_t be32(const std::uint8_t* bytes);
std::uint64_t be64(const std::uint8_t* bytes);

}  // namespace qav::videoinfo
