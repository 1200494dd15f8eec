#pragma once
// Content types by file name, and which names are videos.
#include <array>
#include <filesystem>
#include <string_view>

namespace qav::files {

// Also the "Videos" filter of the video picker, in this order.
inline constexpr std::array<std::string_view, 8> video_extensions = {"mp4", "mov", "webm", "mkv",
                                                                     "m4v", "avi", "wmv", "flv"};

// By the text after the name's last "." (the whole name when it has none), ASCII lower-cased;
// "application/octet-stream" for anything unknown.
std::string_view content_type_for(std::string_view name);

// True when the final component has an extension (text after its last ".", where that "." is not
// its first character) that is valid UTF-8 and, ASCII lower-cased, one of video_extensions.
bool is_video_path(const std::filesystem::path& path);
bool is_video_name(std::string_view name);

}  // namespace qav::files
