#pragma once

#include <filesystem>

namespace qav {
// Writes the first `seconds` of a video to `dest`: cut with ffmpeg when it is
// installed, otherwise (or when the cut fails) the video itself stands in,
// linked rather than copied. False only when neither worked.
bool make_teaser(const std::filesystem::path& src, const std::filesystem::path& dest, int seconds);
}  // namespace qav
