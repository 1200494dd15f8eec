// The last failure a download can meet, the final rename, leaves nothing behind either.
#include <gtest/gtest.h>

#include <future>

#include "files/download_sink.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

TEST(DownloadSink, AFailedRenameLeavesNothingBehind) {
    TempDir dir;
    fs::path destination = dir.path() / "taken";
    fs::create_directories(destination / "inside");  // a folder that a file cannot replace
    auto at_once = [](shell::Work job) { job(); };
    auto sink = files::DownloadSink::create(at_once, destination, 10);
    std::string body = "0123456789";
    ASSERT_EQ(sink->write({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}), true);

    std::promise<files::DownloadSink::Outcome> committed;
    sink->finish({}, [&](files::DownloadSink::Outcome outcome) { committed.set_value(std::move(outcome)); });
    auto outcome = committed.get_future().get();
    ASSERT_FALSE(outcome);
    // The system's own refusal ("Is a directory" on Linux, "Access is denied." on Windows).
    EXPECT_NE(outcome.error().find("(os error "), std::string::npos) << outcome.error();
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"taken"});
    EXPECT_TRUE(fs::is_directory(destination / "inside"));
}

}  // namespace
}  // namespace qav::test
