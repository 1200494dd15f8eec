// video_info on picked files: header reads only, and never a cloud download.
#include <gtest/gtest.h>

#include <fstream>

#include "files/support.hpp"
#include "platform/cloud.hpp"

namespace qav::test {
namespace {

// Big-endian: the most significant byte comes first.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// The high 32 bits, then the low 32 bits.
std::string be64(std::uint64_t v) { return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v)); }
// The box size counts its own 8-byte header of size and type as well as the payload.
std::string box(std::string_view type, const std::string& payload) {
    return be32(static_cast<std::uint32_t>(8 + payload.size())) + std::string(type) + payload;
}

// moov with a version-1 movie header of one hour and one 3840x2160 track.
std::string moov_4k() {
    // Version 1 uses 64-bit creation time, modification time and duration; a timescale of 30000
    // with a duration of 30000*3600 units is 3600 seconds.
    std::string mvhd = std::string("\1\0\0\0", 4) + be64(0) + be64(0) + be32(30000) +
                       be64(30000ull * 3600) + std::string(80, '\0');
    // Width and height are 16.16 fixed point, so 3840<<16 reads as 3840.
    std::string tkhd = std::string(4, '\0') + std::string(72, '\0') + be32(3840u << 16) + be32(2160u << 16);
    return box("moov", box("mvhd", mvhd) + box("trak", box("tkhd", tkhd)));
}

TEST(VideoInfoCommand, MoovAfterMediaDataOverFourGibInASparseFile) {
    Harness h;
    // The mdat size does not fit in 32 bits, so its header uses size 1 followed by a 64-bit size;
    // the 16 bytes added are that header, so the box ends exactly where moov is appended.
    const std::uint64_t mdat_size = (5ull << 30) + 16;
    auto path = h.dir.write("long.mp4", be32(1) + "mdat" + be64(mdat_size));
    fs::resize_file(path, mdat_size);
    std::ofstream(path, std::ios::binary | std::ios::app) << moov_4k();
    auto id = h.pick(path);
    EXPECT_EQ(h.json("video_info", {{"id", id}}), (nlohmann::json{{"duration", 3600.0}, {"width", 3840}, {"height", 2160}}));
    // Fewer than 256 bytes read shows the reader jumps over mdat by its declared size instead of
    // reading through 5 GiB of sparse zeros.
    EXPECT_LT(h.platform->bytes_read, 256u);
}

TEST(VideoInfoCommand, NullForAnythingItCannotReadCheaply) {
    Harness h;
    auto cloud = h.dir.write("cloud.mp4", moov_4k());
    // This attribute marks the file as a cloud placeholder, which must get null without being
    // opened.
    h.platform->attributes[cloud] = platform::attribute_recall_on_open;
    auto cloud_id = h.pick(cloud);
    auto gone = h.pick(h.dir.write("gone.mp4", moov_4k()));
    auto forgotten = h.pick(h.dir.write("forgotten.mp4", moov_4k()));
    h.json("forget_picked", {{"id", forgotten}});
    fs::remove(h.dir.path() / "gone.mp4");
    auto empty = h.pick(h.dir.write("empty.mp4", ""));
    // f999 was never handed out by pick, so it stands for an unknown handle.
    for (const auto& id : {cloud_id, gone, forgotten, empty, std::string("f999")})
        EXPECT_EQ(h.json("video_info", {{"id", id}}), nullptr) << id;
    EXPECT_EQ(h.platform->bytes_read, 0u);  // the placeholder was never opened
}

}  // namespace
}  // namespace qav::test
