// The box walk and the video information read from it.
#include <gtest/gtest.h>


#include "videoinfo/boxes.hpp"
#include "videoinfo/mp4_builder.hpp"
#include "videoinfo/video_info.hpp"

namespace qav::test {
namespace {

using videoinfo::VideoInfo;

// Wraps the bytes in a MemoryFile and passes the file's whole length as the range, so each case
// takes the same path as a file of that size on disk.
std::optional<VideoInfo> info_of(const std::string& bytes) {
    MemoryFile file(bytes);
    return videoinfo::read_video_info(file, file.length());
}

const std::string video_1080 = trak(tkhd(0, fixed(1920), fixed(1080)));
// A track whose header gives width and height 0. The cases expect it to be passed over, so the
// first track with a nonzero size supplies the picture size.
const std::string audio = trak(tkhd(0, 0, 0));

TEST(VideoInfo, ReadsDurationAndTheFirstPictureSize) {
    struct Case {
        const char* what;
        std::string file;
        // The duration is the movie duration divided by its time scale (90'500 / 1000 gives 90.5,
        // 5 / 2 gives 2.5). Sizes keep only the integer part of 16.16 fixed point, so fixed(1920)
        // | 0xFFFF still gives 1920. A nullopt means no information: no sized track, a duration or
        // time scale of 0, a missing header, or a size-0 mdat that runs to the end and hides the
        // moov after it.
        std::optional<VideoInfo> expected;
    } cases[] = {
        {"version 0 headers", ftyp() + box("moov", mvhd(0, 1000, 90'500) + video_1080), VideoInfo{90.5, 1920, 1080}},
        {"version 1 headers", ftyp() + box("moov", mvhd(1, 1000, 90'500) + trak(tkhd(1, fixed(1920), fixed(1080)))),
         VideoInfo{90.5, 1920, 1080}},
        {"audio, then video", box("moov", mvhd(0, 600, 600) + audio + trak(tkhd(0, fixed(720), fixed(1280)))),
         VideoInfo{1, 720, 1280}},
        {"fractions dropped", box("moov", mvhd(0, 1, 3) + trak(tkhd(0, fixed(1920) | 0xFFFF, fixed(1080) | 0x8000))),
         VideoInfo{3, 1920, 1080}},
        {"moov after media data", ftyp() + box("mdat", std::string(5000, 'x')) + box("moov", mvhd(0, 2, 5) + video_1080),
         VideoInfo{2.5, 1920, 1080}},
        {"64-bit duration", box("moov", mvhd(1, 1, 0x1'0000'0000ull) + video_1080),
         VideoInfo{4294967296.0, 1920, 1080}},
        {"audio only", box("moov", mvhd(0, 1000, 5000) + audio), std::nullopt},
        {"fragmented, duration 0", box("moov", mvhd(0, 1000, 0) + video_1080) + box("moof", ""), std::nullopt},
        {"time scale 0", box("moov", mvhd(0, 0, 5000) + video_1080), std::nullopt},
        {"no moov", ftyp() + box("mdat", "data"), std::nullopt},
        {"moov without mvhd", box("moov", video_1080), std::nullopt},
        {"track without tkhd", box("moov", mvhd(0, 1, 1) + box("trak", box("mdia", ""))), std::nullopt},
        {"size-0 mdat before moov", ftyp() + box("mdat", "data", 0) + box("moov", mvhd(0, 1, 1) + video_1080),
         std::nullopt},
        {"empty file", "", std::nullopt},
        {"WebM", std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01", 9) + std::string(100, '\0'), std::nullopt},
        {"AVI", "RIFF" + be32(100) + "AVI LIST" + std::string(100, '\0'), std::nullopt},
        {"text", "just some text that is not a video at all", std::nullopt},
    };
    // The optionals compare presence first and then the values; `what` names the failing case in
    // the output.
    for (const auto& c : cases) EXPECT_EQ(info_of(c.file), c.expected) << c.what;
}

// Apart from the one bad size, each file here would give a result. So nullopt shows the walk
// stopped at that size instead of taking bytes from outside the box.
TEST(VideoInfo, WrongBoxSizesEndTheWalkInsteadOfReadingOutsideTheBox) {
    // A movie header and a 1920 × 1080 track, valid on their own, so only the size under test can
    // make a case fail.
    const std::string rest = mvhd(0, 1, 1) + video_1080;
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"size below the header", box("moov", rest, 4)},
        {"size past the end of the file", box("moov", rest, 100'000)},
        {"64-bit size below its header", large_box("moov", rest, 12)},
        {"64-bit size that wraps around", large_box("moov", rest, ~0ull)},
        {"64-bit size cut off by the file", be32(1) + "moov" + be32(0)},
        // Both header fields would be read from the next box if the reads ignored the box's size.
        {"movie header cut short", box("moov", box("mvhd", full_box_head(0) + be32(0) + be32(0)) +
                                                   box("free", be32(1000) + be32(5000) + std::string(80, '\0')) +
                                                   video_1080)},
        {"track header cut short", box("moov", mvhd(0, 1, 1) + box("trak", box("tkhd", full_box_head(0) +
                                                                                          std::string(40, '\0')) +
                                                                               box("free", std::string(64, '\1'))))},
        {"child box larger than its parent", box("moov", box("mvhd", mvhd(0, 1, 1).substr(8), 4000) + video_1080)},
    };
    for (const auto& c : cases) EXPECT_EQ(info_of(c.file), std::nullopt) << c.what;
}

// Walks one box of each size form in turn. `payload` is where the payload starts and `next` is
// where the following box starts. Free at 0 has an 8-byte header and 4 bytes, giving 8 and 12.
// Mdat at 12 has a 16-byte header and 2 bytes, giving 28 and 30.
TEST(Boxes, ReadBoxHandlesEverySizeForm) {
    MemoryFile file(box("free", "abcd") + large_box("mdat", "xy") + box("skip", "tail", 0));
    auto first = videoinfo::read_box(file, 0, file.length());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is("free"));
    EXPECT_EQ(first->payload, 8u);
    EXPECT_EQ(first->next, 12u);
    auto second = videoinfo::read_box(file, first->next, file.length());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->payload, 12u + 16);
    EXPECT_EQ(second->next, 12u + 18);
    auto last = videoinfo::read_box(file, second->next, file.length());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->next, file.length());  // size 0 runs to the end of the range
    // At the end of the range no box is left, so nothing is returned.
    EXPECT_FALSE(videoinfo::read_box(file, last->next, file.length()));
    // A range of 7 bytes cannot hold the 8-byte header.
    EXPECT_FALSE(videoinfo::read_box(file, 0, 7));  // no room for a header
}

// A 1 MiB mdat lies before moov. Fewer than 200 bytes read shows the walk jumps over the payload
// by its size.
TEST(Boxes, SkippedBoxesAreNeverReadBeyondTheirHeader) {
    MemoryFile file(ftyp() + box("mdat", std::string(1 << 20, 'x')) + box("moov", mvhd(0, 1, 1) + video_1080));
    EXPECT_TRUE(videoinfo::read_video_info(file, file.length()));
    EXPECT_LT(file.bytes_read, 200u);
}

}  // namespace
}  // namespace qav::test
