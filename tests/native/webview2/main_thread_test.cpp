// Work posted to the window's thread: in order, and not held up by an item that runs a message loop
// of its own (a file dialog does, until the user closes it).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "webview2/main_thread_window.hpp"

namespace qav::webview2_test {
namespace {

using shell::webview2::post_to_main;

TEST(MainThread, PostedWorkRunsInOrderAndAroundAModalLoop) {
    attach_message_window();
    std::vector<int> ran;
    bool modal_saw_the_rest = false;
    std::thread poster([&] {
        post_to_main([&] {
            ran.push_back(0);
            // Like a dialog: a loop of its own, which ends once the work queued after it has run.
            modal_saw_the_rest = pump_until([&] { return ran.size() == 3; }, std::chrono::seconds(2));
        });
        post_to_main([&] { ran.push_back(1); });
        post_to_main([&] { ran.push_back(2); });
    });
    poster.join();
    ASSERT_TRUE(pump_until([&] { return ran.size() == 3; }));
    EXPECT_TRUE(modal_saw_the_rest);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace qav::webview2_test
