// The picked-file registry and the small routines every file command shares.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "files/content_types.hpp"
#include "files/file_errors.hpp"
#include "files/picked.hpp"
#include "files/support.hpp"
#include "platform/cloud.hpp"
#include "platform/text.hpp"

namespace qav::test {
namespace {

// The key is the text after the last dot, lowered in ASCII only. "archive.tar.gz" looks up "gz",
// which is unknown and falls back to application/octet-stream.
TEST(ContentTypes, ByTextAfterTheLastDotInAnyAsciiCase) {
    struct Case {
        const char* name;
        const char* mime;
    } cases[] = {
        {"Photo.JPG", "image/jpeg"},
        {"clip.MP4", "video/mp4"},
        {"README", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
        {"notes.md", "text/plain"},
        {"mp4", "video/mp4"},   // no dot: the whole name is the key
        {".mp4", "video/mp4"},
        {"trailing.", "application/octet-stream"},  // empty key
        {"song.M4A", "audio/mp4"},
        {"model.glb", "model/gltf-binary"},
        {"\xC3\x89T\xC3\x89.JPG", "image/jpeg"},
    };
    for (const auto& c : cases) EXPECT_EQ(files::content_type_for(c.name), c.mime) << c.name;
}

// A video needs a listed extension after a dot that is not the name's first character, and the
// path must be valid UTF-8.
TEST(VideoPaths, NeedARealExtensionFromTheList) {
    struct Case {
        const char* path;
        bool video;
    } cases[] = {
        {"/v/clip.MP4", true},    {"/v/a.b.mkv", true},   {"/v/x.FLV", true},
        {"/v/mp4", false},        // no dot
        {"/v/.mp4", false},       // only dot is the first character
        {"/v/..", false},         {"/v/clip.mp4.txt", false}, {"/v/clip.", false},
        {"/v/clip.mp\xFF", false},  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(files::is_video_path(c.path), c.video) << c.path;
}

TEST(FileErrorText, CloudCodesGetTheOneDriveAdvice) {
    const std::string advice_start = "OneDrive (or your cloud storage app) couldn't download this file: ";
    // These four codes get the OneDrive advice, with the OS text and code placed inside the
    // sentence.
    for (int code : {358, 362, 404, 426}) {
        std::string text = files::file_error_text({code, "The cloud operation failed"});
        EXPECT_EQ(text, advice_start + "The cloud operation failed (os error " + std::to_string(code) +
                            "). Check that OneDrive is running and              signed in, then try again. To "
                            "avoid this, right-click the folder in File Explorer and choose              \"Always "
                            "keep on this device\" before posting.");
    }
    // Nearby codes get only "text (os error N)", and a missing code gives the text alone.
    for (int code : {2, 357, 405, 425, 427}) {
        EXPECT_EQ(files::file_error_text({code, "Boom"}), "Boom (os error " + std::to_string(code) + ")");
    }
    EXPECT_EQ(files::file_error_text({std::nullopt, "plain"}), "plain");
}

TEST(PickedRegistry, SameFileTwiceGivesTwoHandlesAndForgettingOneKeepsTheOther) {
    Harness h;
    auto file = h.dir.write("Photo.JPG", "abc");
    // Each registration takes a new handle, even for the same path, while the key stays the same.
    auto first = files::register_picked(*h.picked, file);
    auto second = files::register_picked(*h.picked, file);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, "f0");
    EXPECT_EQ(second->id, "f1");
    const auto key = files::picked_key(file);
    EXPECT_EQ(files::to_json(*first),
              (shell::Json{{"id", "f0"}, {"name", "Photo.JPG"}, {"size", 3}, {"mime", "image/jpeg"},
                           {"online_only", false}, {"key", key}}));
    // The page sees the members in this order too.
    EXPECT_EQ(files::to_json(*first).dump(),
              R"({"id":"f0","name":"Photo.JPG","size":3,"mime":"image/jpeg","online_only":false,"key":")" + key + R"("})");
    EXPECT_EQ(second->key, key);

    // Forgetting is idempotent and ignores ids that were never issued. Only f0 is dropped; f1
    // still resolves.
    EXPECT_EQ(h.json("forget_picked", {{"id", "f0"}}), nullptr);
    EXPECT_EQ(h.json("forget_picked", {{"id", "f0"}}), nullptr);       // twice
    EXPECT_EQ(h.json("forget_picked", {{"id", "f99"}}), nullptr);      // never issued
    EXPECT_EQ(files::lookup_picked(*h.picked, "f0").error(), "that file is no longer available");
    EXPECT_EQ(files::lookup_picked(*h.picked, "f1")->path, file);
}

TEST(PickedRegistry, FilesOfTheSameNameAndSizeInTwoFoldersHaveDifferentKeys) {
    Harness h;
    auto one = files::register_picked(*h.picked, h.dir.write("a/clip.mp4", "abc"));
    auto other = files::register_picked(*h.picked, h.dir.write("b/clip.mp4", "xyz"));
    auto again = files::register_picked(*h.picked, h.dir.path() / "b" / "." / "clip.mp4");
    ASSERT_TRUE(one && other && again);
    // The key is 16 characters long and depends on the folder, not just the name and size.
    // "b/./clip.mp4" gives the same key as "b/clip.mp4".
    EXPECT_EQ(one->key.size(), 16u);
    EXPECT_NE(one->key, other->key);
    EXPECT_EQ(other->key, again->key);
}

TEST(PickedRegistry, AFailedRegistrationUsesNoHandle) {
    Harness h;
    auto missing = files::register_picked(*h.picked, h.dir.path() / "gone.mp4");
    ASSERT_FALSE(missing);
    // The failure carries the missing-file text, and no handle is used up, so the next pick is f0.
    EXPECT_EQ(missing.error(), missing_file_text(h.dir.path() / "gone.mp4"));
    EXPECT_EQ(h.pick(h.dir.write("a.txt", "")), "f0");
}

TEST(PickedRegistry, HandlesStayUniqueUnderConcurrentRegistration) {
    Harness h;
    auto file = h.dir.write("a.txt", "x");
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::set<std::string> ids;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto id = files::register_picked(*h.picked, file)->id;
                std::lock_guard lock(mutex);
                ids.insert(id);
            }
        });
    for (auto& thread : threads) thread.join();
    // 4 threads × 200 registrations give 800 distinct ids. f799 being among them shows the handles
    // ran from f0 to f799 with no gaps.
    EXPECT_EQ(ids.size(), 800u);
    EXPECT_TRUE(ids.contains("f799"));
}

TEST(PickedRegistry, OnlineOnlyPlaceholderReportsFullSizeAndTheFlag) {
    Harness h;
    // A sparse 3 GB file: the reported size comes from the file's length, not from reading its
    // content.
    auto cloud = h.dir.sparse("cloud.mp4", 3'000'000'000);
    auto local = h.dir.write("local.mp4", "x");
    h.platform->attributes[cloud] = platform::attribute_recall_on_data_access;
    auto cloud_file = files::register_picked(*h.picked, cloud);
    EXPECT_TRUE(cloud_file->online_only);
    EXPECT_EQ(cloud_file->size, 3'000'000'000u);
    EXPECT_FALSE(files::register_picked(*h.picked, local)->online_only);
    EXPECT_EQ(h.platform->bytes_read, 0u);  // picking reads no content
}

TEST(PickedRegistry, AFileDeletedAfterPickingFailsWithTheSystemsText) {
    Harness h;
    auto file = h.dir.write("a.txt", "x");
    auto id = h.pick(file);
    std::filesystem::remove(file);
    // Reading a picked file after it was deleted fails with the missing-file text for its path.
    EXPECT_EQ(h.failure("read_picked", {{"id", id}, {"maxBytes", 10}}), missing_file_text(file));
}

TEST(PickedRegistry, NamesAreLossyUtf8AndAPathWithoutANameIsUploadBin) {
    // The lone byte 0xE9 is not valid UTF-8 and becomes U+FFFD (EF BF BD). Paths with no final
    // file name, "/" and "/videos/..", give upload.bin.
    EXPECT_EQ(files::picked_name(platform::text_path("/videos/caf\xE9.mp4")), "caf\xEF\xBF\xBD.mp4");
    EXPECT_EQ(files::picked_name("/"), "upload.bin");
    EXPECT_EQ(files::picked_name("/videos/.."), "upload.bin");
}

TEST(UploadRegistry, AReplacedOperationDoesNotUnregisterItsSuccessor) {
    files::UploadRegistry registry;
    auto older = std::make_unique<files::UploadTicket>(registry, "u1");
    files::UploadTicket newer(registry, "u1");
    // Both tickets hold "u1". The newer one stays registered after the older ticket is destroyed,
    // so the cancel reaches it.
    older.reset();  // the older one ends first
    ASSERT_TRUE(registry.contains("u1"));
    registry.cancel("u1");
    EXPECT_TRUE(newer.cancelled());
    registry.cancel("nobody");  // no effect, no failure
}

}  // namespace
}  // namespace qav::test
