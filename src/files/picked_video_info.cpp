#include "files/picked_video_info.hpp"

#include "platform/cloud.hpp"

namespace qav::files {

std::optional<videoinfo::VideoInfo> picked_video_info(Picked& picked, std::string_view id) {
    auto entry = lookup_picked(picked, id);
    if (!entry) return std::nullopt;
    auto meta = picked.platform->metadata(entry->path);
    // Opening a placeholder would start its download; a length is not worth that.
    if (!meta || platform::is_online_only(meta->attributes)) return std::nullopt;
    auto file = picked.platform->open_read(entry->path);
    if (!file) return std::nullopt;
    return videoinfo::read_video_info(**file, meta->size);
}

shell::Json to_json(const videoinfo::VideoInfo& info) {
    return {{"duration", info.duration}, {"width", info.width}, {"height", info.height}};
}

}  // namespace qav::files
