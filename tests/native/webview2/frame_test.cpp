// The top-level window under a real window manager: its size, and the least size it can be dragged to.
#include "shell/webview2/frame.hpp"

#include <gtest/gtest.h>

namespace qav::webview2_test {
namespace {

using shell::webview2::outer_size;

int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), 96); }

TEST(Frame, MinimumSizeKeepsTheInnerSizeInLogicalPixelsAtEveryDpi) {
    const shell::WindowConfig config{};  // 360 × 560 at the least
    const DWORD style = shell::webview2::frame_style(config);
    struct Case {
        UINT dpi;
        int inner_width, inner_height;
    };
    for (const Case& c : {Case{96, 360, 560}, Case{144, 540, 840}}) {
        SCOPED_TRACE(c.dpi);
        POINT least = shell::webview2::min_track_size(config, c.dpi);
        SIZE frame = outer_size(0, 0, c.dpi, style, 0);  // borders and title bar alone, at that DPI
        EXPECT_EQ(least.x - frame.cx, c.inner_width);
        EXPECT_EQ(least.y - frame.cy, c.inner_height);
        EXPECT_GT(frame.cy, 0);  // the title bar counts on top of the inner size
    }
    // The frame itself grows with the DPI too.
    EXPECT_GT(outer_size(0, 0, 144, style, 0).cy, outer_size(0, 0, 96, style, 0).cy);
}

TEST(Frame, OpensWithTheConfiguredInnerSizeAndAnswersTheMinimumSizeQuestion) {
    shell::WindowConfig config{.title = "QAV \xe2\x9c\x93", .width = 1280, .height = 800, .min_width = 360, .min_height = 560};
    auto frame = shell::webview2::Frame::create(config, {});
    ASSERT_TRUE(frame) << frame.error();
    HWND hwnd = (*frame)->hwnd();
    UINT dpi = ::GetDpiForWindow(hwnd);
    RECT client;
    ASSERT_TRUE(::GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right - client.left, scaled(1280, dpi));
    EXPECT_EQ(client.bottom - client.top, scaled(800, dpi));
    wchar_t title[32] = {};
    ::GetWindowTextW(hwnd, title, 32);
    EXPECT_EQ(std::wstring(title), L"QAV \u2713");

    MINMAXINFO info{};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    POINT least = shell::webview2::min_track_size(config, dpi);
    EXPECT_EQ(info.ptMinTrackSize.x, least.x);
    EXPECT_EQ(info.ptMinTrackSize.y, least.y);
    EXPECT_EQ(info.ptMaxTrackSize.x, 0);  // no maximum size of ours
}

}  // namespace
}  // namespace qav::webview2_test
