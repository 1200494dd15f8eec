// Progress reports of a download: thousands of chunks a second must not become thousands of
// messages to the page.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "files/download_progress.hpp"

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

}  // namespace
}  // namespace qav::test
