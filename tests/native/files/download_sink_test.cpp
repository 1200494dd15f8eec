// The last failure a download can meet, the final rename, leaves nothing behind either.
#include <gtest/gtest.h>

#include "files/download_sink.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

TEST(DownloadSink, AFailedRenameLeavesNothingBehind) {
    TempDir dir;
    fs::path destination = dir.path() / "taken";
    fs::create_directories(destination / "inside");  // a folder that a file cannot replace
    files::DownloadSink sink(destination, 10);
    std::string body = "0123456789";
    ASSERT_TRUE(sink.write({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}));

    auto committed = sink.commit();
    ASSERT_FALSE(committed);
    // The system's own refusal ("Is a directory" on Linux, "Access is denied." on Windows).
    EXPECT_NE(committed.error().find("(os error "), std::string::npos) << committed.error();
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"taken"});
    EXPECT_TRUE(fs::is_directory(destination / "inside"));
}

}  // namespace
}  // namespace qav::test
