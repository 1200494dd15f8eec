#pragma once
// A video's length and picture size from the headers of an MP4 or QuickTime file.
#include <cstdint>
#include <optional>

#include "videoinfo/reader.hpp"

namespace qav::videoinfo {

struct VideoInfo {
    double duration = 0;     // seconds
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const VideoInfo&) const = default;
};

// Reads the movie header's duration and the picture size of the first track that has one.
// Nothing for any other format, a missing or truncated header, a zero time scale or duration, or
// no track with a picture. Every read stays inside the box it belongs to.
std::optional<VideoInfo> read_video_info(PositionedReader& file, std::uint64_t length);

}  // namespace qav::videoinfo
