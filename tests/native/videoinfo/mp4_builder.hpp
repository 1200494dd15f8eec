#pragma once
// Builds MP4 boxes for tests, including deliberately wrong sizes, and serves them as a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <algorithm>

#include "videoinfo/reader.hpp"

namespace qav::test {

inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string be64(std::uint64_t v) { return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v)); }

// A box whose 32-bit size is right unless size32 says otherwise.
inline std::string box(std::string_view type, const std::string& payload,
                       std::optional<std::uint32_t> size32 = std::nullopt) {
    return be32(size32.value_or(static_cast<std::uint32_t>(8 + payload.size()))) + std::string(type) + payload;
}

// A box with a 64-bit size (size field 1), right unless size64 says otherwise.
inline std::string large_box(std::string_view type, const std::string& payload,
                             std::optional<std::uint64_t> size64 = std::nullopt) {
    return be32(1) + std::string(type) + be64(size64.value_or(16 + payload.size())) + payload;
}

inline std::string full_box_head(std::uint8_t version) { return std::string(1, static_cast<char>(version)) + std::string(3, '\0'); }

inline std::string mvhd(std::uint8_t version, std::uint32_t time_scale, std::uint64_t duration) {
    std::string p = full_box_head(version);
    if (version == 1) p += be64(1) + be64(2) + be32(time_scale) + be64(duration);
    else p += be32(1) + be32(2) + be32(time_scale) + be32(static_cast<std::uint32_t>(duration));
    p += std::string(80, '\0');  // rate, volume, matrix, next track id
    return box("mvhd", p);
}

// Width and height in 16.16 fixed point.
inline std::string tkhd(std::uint8_t version, std::uint32_t width_fixed, std::uint32_t height_fixed) {
    std::string p = full_box_head(version);
    p += std::string(version == 1 ? 84 : 72, '\0');  // times, ids, duration, layer, volume, matrix
    p += be32(width_fixed) + be32(height_fixed);
    return box("tkhd", p);
}

inline std::uint32_t fixed(std::uint32_t pixels) { return pixels << 16; }

inline std::string trak(const std::string& header) { return box("trak", header + box("mdia", std::string(20, 'm'))); }

inline std::string ftyp() { return box("ftyp", "isom" + be32(512) + "isomiso2mp41"); }

// A whole file held in memory; reads past its end are short, as on disk.
class MemoryFile : public videoinfo::PositionedReader {
public:
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
        ++reads;
        if (offset >= bytes_.size()) return 0;
        std::size_t n = std::min<std::uint64_t>(into.size(), bytes_.size() - offset);
        std::copy_n(bytes_.data() + offset, n, into.data());
        bytes_read += n;
        return n;
    }
    std::uint64_t length() const { return bytes_.size(); }

    std::uint64_t reads = 0, bytes_read = 0;

private:
    std::string bytes_;
};

}  // namespace qav::test
