#include "files/picked_video_info.hpp"

#include "platform/cloud.hpp"

namespace qav::files {
namespace {

// The box reader's view of an open file: any read failure counts as the end of the file.
class FileReader final : public videoinfo::PositionedReader {
public:
    explicit FileReader(platform::ReadFile& file) : file_(file) {}
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
        auto n = file_.read_at(offset, into);
        return n ? *n : 0;
    }

private:
    platform::ReadFile& file_;
};

}  // namespace

std::optional<videoinfo::VideoInfo> picked_video_info(Picked& picked, std::string_view id) {
    auto entry = lookup_picked(picked, id);
    if (!entry) return std::nullopt;
    auto meta = picked.platform->metadata(entry->path);
    // Opening a placeholder would start its download; a length is not worth that.
    if (!meta || platform::is_online_only(meta->attributes)) return std::nullopt;
    auto file = picked.platform->open_read(entry->path);
    if (!file) return std::nullopt;
    FileReader reader(**file);
    return videoinfo::read_video_info(reader, meta->size);
}

shell::Json to_json(const videoinfo::VideoInfo& info) {
    return {{"duration", info.duration}, {"width", info.width}, {"height", info.height}};
}

}  // namespace qav::files
