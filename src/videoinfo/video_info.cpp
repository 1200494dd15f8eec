#include "videoinfo/video_info.hpp"

#include <algorithm>

#include "videoinfo/boxes.hpp"

namespace qav::videoinfo {
namespace {

// The first bytes of a full box's payload, up to want, never past the box.
std::optional<std::vector<std::uint8_t>> payload_prefix(PositionedReader& file, const Box& box, std::uint64_t want) {
    std::uint64_t n = std::min(want, box.next - box.payload);
    if (n == 0) return std::nullopt;
    return read_exact_at(file, box.payload, static_cast<std::size_t>(n));
}

struct Duration {
    std::uint32_t time_scale;
    std::uint64_t ticks;
};

// Movie header: version 1 has 64-bit times (scale at 20, duration at 24), version 0 32-bit ones
// (scale at 12, duration at 16).
std::optional<Duration> movie_duration(PositionedReader& file, const Box& mvhd) {
    auto b = payload_prefix(file, mvhd, 32);
    if (!b) return std::nullopt;
    bool v1 = (*b)[0] == 1;
    if (b->size() < (v1 ? 32u : 20u)) return std::nullopt;  // header cut short by its box
    if (v1) return Duration{be32(b->data() + 20), be64(b->data() + 24)};
    return Duration{be32(b->data() + 12), be32(b->data() + 16)};
}

struct Picture {
    std::uint32_t width, height;
};

// Track header: width and height are 16.16 fixed point at 76 (version 0) or 88 (version 1);
// only their integer parts count.
std::optional<Picture> track_picture(PositionedReader& file, const Box& trak) {
    auto tkhd = find_box(file, trak.payload, trak.next, "tkhd");
    if (!tkhd) return std::nullopt;
    auto version = payload_prefix(file, *tkhd, 1);
    if (!version) return std::nullopt;
    std::uint64_t at = (*version)[0] == 1 ? 88 : 76;
    if (tkhd->next - tkhd->payload < at + 8) return std::nullopt;
    auto b = read_exact_at(file, tkhd->payload + at, 8);
    if (!b) return std::nullopt;
    return Picture{be32(b->data()) >> 16, be32(b->data() + 4) >> 16};
}

}  // namespace

std::optional<VideoInfo> read_video_info(PositionedReader& file, std::uint64_t length) {
    auto moov = find_box(file, 0, length, "moov");
    if (!moov) return std::nullopt;
    auto mvhd = find_box(file, moov->payload, moov->next, "mvhd");
    if (!mvhd) return std::nullopt;
    auto duration = movie_duration(file, *mvhd);
    if (!duration || duration->time_scale == 0 || duration->ticks == 0) return std::nullopt;
    std::optional<Picture> picture;
    for_each_box(file, moov->payload, moov->next, "trak", [&](const Box& trak) {
        auto found = track_picture(file, trak);
        if (found && found->width != 0 && found->height != 0) picture = found;
        return picture.has_value();
    });
    if (!picture) return std::nullopt;
    return VideoInfo{static_cast<double>(duration->ticks) / duration->time_scale, picture->width, picture->height};
}

}  // namespace qav::videoinfo
