// Putting a finished file in place while Windows holds the target: a short hold is waited out, a
// lasting refusal is reported and leaves nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/new_file.hpp"
#include "platform/services_fixture.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

using NewFileReplace = ServicesTest;

NewFile finished(const fs::path& target, std::string_view text) {
    auto file = NewFile::create_beside(target);
    EXPECT_TRUE(file);
    EXPECT_TRUE(file->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    EXPECT_TRUE(file->sync_and_close());
    return std::move(*file);
}

TEST_F(NewFileReplace, ATargetHeldOpenForAMomentIsReplacedOnceReleased) {
    auto target = write(L"clip.mp4", "old");
    // As a scanner would hold it: open, and without letting it be renamed over or deleted.
    HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto file = finished(target, "new");
    std::thread release([held] {
        ::Sleep(50);
        ::CloseHandle(held);
    });
    auto replaced = file.replace(target);
    release.join();
    ASSERT_TRUE(replaced) << replaced.error().text();
    std::ifstream in(target, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "new");
}

TEST_F(NewFileReplace, ALastingRefusalIsReportedAndThePartFileRemoved) {
    auto target = dir_ / L"clip.mp4";
    fs::create_directory(target);  // a folder cannot be replaced by a file
    {
        auto file = finished(target, "new");
        auto replaced = file.replace(target);
        ASSERT_FALSE(replaced);
        EXPECT_NE(replaced.error().text().find("(os error"), std::string::npos) << replaced.error().text();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_directory(target));
}

}  // namespace
}  // namespace qav::platform
