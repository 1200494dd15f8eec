// Progress reports of a download or an upload: thousands of chunks a second must not become
// thousands of messages to the page.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "files/download_progress.hpp"
#include "files/progress.hpp"

namespace qav::test {
namespace {

TEST(ProgressThrottle, PassesOnePerIntervalAndAlwaysTheLast) {
    std::vector<std::uint64_t> passed;
    files::ProgressThrottle throttle([&](std::uint64_t received, std::optional<std::uint64_t>) { passed.push_back(received); });
    auto start = std::chrono::steady_clock::now();
    for (std::uint64_t received = 1; received <= 20000; ++received) throttle.report(received, 20000);
    auto intervals = (std::chrono::steady_clock::now() - start) / files::ProgressThrottle::interval;
    throttle.final(20000, 20000);

    ASSERT_GE(passed.size(), 2u);
    EXPECT_EQ(passed.front(), 1u);  // the first report passes at once
    EXPECT_LE(passed.size(), static_cast<std::size_t>(intervals) + 2);
    EXPECT_EQ(passed.back(), 20000u);
}

TEST(PacedProgress, PassesTheFirstReportOfABurstAndEveryCompleteOne) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> passed;
    auto progress = files::paced([&](std::uint64_t sent, std::uint64_t total) { passed.emplace_back(sent, total); });
    for (std::uint64_t sent = 0; sent <= 1000; ++sent) progress(sent, 1000);
    progress(1000, 1000);
    progress(0, 0);
    EXPECT_EQ(passed, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1000}, {1000, 1000}, {1000, 1000}, {0, 0}}));
}

}  // namespace
}  // namespace qav::test
