/*
 * Reads box headers through a PositionedReader and checks that each box fits its range before it
 * is used. read_exact_at retries short reads, and read_box decodes one header into payload and
 * next offsets. for_each_box steps from sibling to sibling by next, and find_box stops that walk
 * at the first match.
 */
#include "videoinfo/boxes.hpp"

#include <algorithm>

namespace qav::videoinfo {

// Big-endian: the bytes 00 00 01 00 give 256.
std::uint32_t be32(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint64_t be64(const std::uint8_t* b) { return (std::uint64_t{be32(b)} << 32) | be32(b + 4); }

std::optional<std::vector<std::uint8_t>> read_exact_at(PositionedReader& file, std::uint64_t offset, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::size_t got = 0;
    while (got < n) {
        // Refuses an offset that would wrap past 2^64 rather than reading somewhere else.
        if (offset > UINT64_MAX - got) return std::nullopt;
        std::size_t read = file.read_at(offset + got, std::span(bytes).subspan(got));
        // A read of 0 ends the loop with nothing, so a partial buffer is never returned.
        if (read == 0) return std::nullopt;
        got += read;
    }
    return bytes;
}

std::optional<Box> read_box(PositionedReader& file, std::uint64_t pos, std::uint64_t end) {
    if (pos > end || end - pos < box_header_size) return std::nullopt;
    auto head = read_exact_at(file, pos, box_header_size);
    if (!head) return std::nullopt;
    Box box;
    std::copy_n(head->begin() + 4, 4, box.type.begin());
    std::uint64_t size = be32(head->data());
    std::uint64_t header = box_header_size;
    if (size == 1) {
        // The 64-bit size must itself lie inside the range before it is read.
        if (end - pos < long_box_header_size) return std::nullopt;
        auto large = read_exact_at(file, pos + box_header_size, 8);
        if (!large) return std::nullopt;
        size = be64(large->data());
        header = long_box_header_size;
    } else if (size == 0) {
        size = end - pos;
    }
    // With pos 0 and end 1000, a size of 24 gives payload 8 and next 24, while a size of 1200 is
    // refused.
    if (size < header || size > end - pos) return std::nullopt;  // also rules out pos + size overflowing
    box.payload = pos + header;
    box.next = pos + size;
    return box;
}

void for_each_box(PositionedReader& file, std::uint64_t start, std::uint64_t end, std::string_view type,
                  const std::function<bool(const Box&)>& visit) {
    // Each next lies at least 8 past its pos, so the walk always advances; the first header that
    // fails to read or to fit ends it.
    for (auto box = read_box(file, start, end); box; box = read_box(file, box->next, end))
        if (box->is(type) && visit(*box)) return;
}

std::optional<Box> find_box(PositionedReader& file, std::uint64_t start, std::uint64_t end, std::string_view type) {
    std::optional<Box> found;
    for_each_box(file, start, end, type, [&](const Box& box) {
        found = box;
        return true;
    });
    return found;
}

}  // namespace qav::videoinfo
