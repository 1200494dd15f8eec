#pragma once
// The length and picture size of a picked video, without making a cloud client download it.
#include <optional>
#include <string_view>

#include "files/picked.hpp"
#include "videoinfo/video_info.hpp"

namespace qav::files {

// Nothing for an unknown handle, an unreadable or online-only file, or anything the box reader
// cannot use; never fails.
std::optional<videoinfo::VideoInfo> picked_video_info(Picked& picked, std::string_view id);

shell::Json to_json(const videoinfo::VideoInfo& info);

}  // namespace qav::files
