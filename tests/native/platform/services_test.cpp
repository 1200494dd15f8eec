// The system's services as every backend must offer them, on the system that runs the tests: this
// file is built for Linux and for Windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cloud.hpp"
#include "platform/services_fixture.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

// Copies the bytes into a string so a read can be compared against text.
std::string text_of(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(ServicesTest, MetadataOfFilesFoldersAndMissingPaths) {
    auto meta = services_->metadata(write("a.mp4", "12345"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->size, 5u);
    EXPECT_TRUE(meta->regular);
    EXPECT_FALSE(meta->directory);
    // A file just written locally is never online-only.
    EXPECT_FALSE(is_online_only(meta->attributes));
    auto folder = services_->metadata(dir_);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->directory);
    EXPECT_FALSE(folder->regular);
    EXPECT_EQ(services_->metadata(dir_ / "missing.mp4").error().code, 2);  // ENOENT and ERROR_FILE_NOT_FOUND
}

// The file is appended to and deleted while the handle is open; the test needs the backend to open
// it in a way that allows both.
TEST_F(ServicesTest, AnOpenFileMayBeWrittenAndDeletedByOthersWhileItIsRead) {
    auto file = write("a.txt", "hello");
    auto open = services_->open_read(file);
    ASSERT_TRUE(open) << open.error().text();
    std::ofstream(file, std::ios::binary | std::ios::app) << " world";
    std::error_code removed;
    EXPECT_TRUE(fs::remove(file, removed)) << removed.message();

    std::uint8_t buffer[16];
    // Reading at offset 6 sees the appended text, so the handle reads the live file and not a
    // snapshot taken at opening.
    auto n = (*open)->read_at(6, buffer);
    ASSERT_TRUE(n);
    EXPECT_EQ(text_of({buffer, *n}), "world");
    n = (*open)->read(buffer);  // a read at an offset left the position where it was
    ASSERT_TRUE(n);
    EXPECT_EQ(text_of({buffer, *n}), "hello world");
    // At end of file a read gives zero bytes rather than an error; value_or(99) makes any error
    // fail the comparison.
    EXPECT_EQ((*open)->read(buffer).value_or(99), 0u);
    // A read past the end also gives zero bytes.
    EXPECT_EQ((*open)->read_at(1000, buffer).value_or(99), 0u);
    // The size includes the appended bytes: 5 + 6 = 11.
    EXPECT_EQ((*open)->size().value_or(0), 11u);
}

TEST_F(ServicesTest, OpeningAFolderOrAMissingFileFails) {
    // A folder is refused with the shared not-a-regular-file error instead of a system code, so
    // the text is the same on every backend.
    EXPECT_EQ(services_->open_read(dir_).error().text(), not_a_regular_file().text());
    EXPECT_EQ(services_->open_read(dir_ / "missing").error().code, 2);
}

TEST_F(ServicesTest, ListsOnlyDirectEntries) {
    write("a", "");
    fs::create_directories(dir_ / "sub" / "deeper");
    auto entries = services_->list_folder(dir_);
    ASSERT_TRUE(entries);
    // Sorting removes any dependence on the order in which the system lists entries.
    std::sort(entries->begin(), entries->end());
    // Only the file and the first level of folders come back; "deeper" does not.
    EXPECT_EQ(*entries, (std::vector<fs::path>{dir_ / "a", dir_ / "sub"}));
    EXPECT_TRUE(services_->list_folder(dir_ / "sub" / "deeper")->empty());
    // Listing a file or a missing path fails.
    EXPECT_FALSE(services_->list_folder(dir_ / "a"));
    EXPECT_FALSE(services_->list_folder(dir_ / "missing"));
}

TEST_F(ServicesTest, StartingAMissingProgramSaysItIsNotThere) {
    EXPECT_EQ(services_->start_detached(dir_ / "missing").error().code, 2);
}

TEST_F(ServicesTest, KnownFoldersAreAbsolute) {
    // Each known folder must resolve to an absolute path on the machine that runs the test.
    for (auto folder : {KnownFolder::downloads, KnownFolder::documents, KnownFolder::videos}) {
        auto path = services_->known_folder(folder);
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->is_absolute()) << path->string();
    }
}

}  // namespace
}  // namespace qav::platform
