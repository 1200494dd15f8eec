// Files that appear under their real name only when complete, on the system that runs the tests:
// this file is built for Linux and for Windows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/new_file.hpp"
#include "platform/services_fixture.hpp"
#include "platform/text.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

using NewFiles = ServicesTest;

TEST_F(NewFiles, ReplaceSwapsInTheCompleteFileOverTheOldOne) {
    auto target = write(text_path("caf\xC3\xA9.txt"), "old");
    auto file = NewFile::create_beside(target);
    ASSERT_TRUE(file) << file.error().text();
    ASSERT_TRUE(file->write(bytes_of("new ")));
    ASSERT_TRUE(file->write(bytes_of("text")));
    EXPECT_EQ(contents(target), "old");  // nothing shows under the real name until the end
    ASSERT_TRUE(file->take_permissions_of(target));
    ASSERT_TRUE(file->sync_and_close());
    ASSERT_TRUE(file->replace(target));
    EXPECT_EQ(contents(target), "new text");
    EXPECT_EQ(services_->list_folder(dir_)->size(), 1u);
}

// However a file ends short of being put in place, the folder is left as it was.
TEST_F(NewFiles, AFileNeverPutInPlaceLeavesNothing) {
    auto names = [this] { return services_->list_folder(dir_)->size(); };
    write("kept.txt", "the user's");
    {
        auto file = NewFile::create_beside(dir_ / "a.mp4");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(bytes_of("partial")));
    }
    EXPECT_EQ(names(), 1u);
    {
        fs::create_directories(dir_ / "b.mp4" / "inside");  // a folder that a file cannot replace
        auto file = NewFile::create_beside(dir_ / "b.mp4");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(bytes_of("whole")));
        ASSERT_TRUE(file->sync_and_close());
        EXPECT_FALSE(file->replace(dir_ / "b.mp4"));
    }
    EXPECT_EQ(names(), 2u);
    EXPECT_FALSE(NewFile::create_beside(dir_ / "missing" / "c.mp4"));
}

}  // namespace
}  // namespace qav::platform
