// The top-level window under a real window manager: its size, and the least size it can be dragged to.
#include "shell/webview2/frame.hpp"

#include <gtest/gtest.h>

namespace qav::webview2_test {
namespace {

using shell::webview2::outer_size;

int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), 96); }

TEST(Frame, MinimumSizeKeepsTheInnerSizeInLogicalPixelsAtEveryDpi) {
    const DWORD style = shell::webview2::frame_style(shell::WindowConfig{});
    for (UINT dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        SIZE least = outer_size(360, 560, dpi, style, 0);
        SIZE frame = outer_size(0, 0, dpi, style, 0);  // borders and title bar alone
        EXPECT_EQ(least.cx - frame.cx, scaled(360, dpi));
        EXPECT_EQ(least.cy - frame.cy, scaled(560, dpi));
        EXPECT_GT(frame.cy, 0);  // the title bar counts on top of the inner size
    }
    EXPECT_EQ(outer_size(360, 560, 144, style, 0).cx - outer_size(0, 0, 144, style, 0).cx, 540);
    EXPECT_EQ(outer_size(360, 560, 144, style, 0).cy - outer_size(0, 0, 144, style, 0).cy, 840);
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
    SIZE least = outer_size(360, 560, dpi, shell::webview2::frame_style(config), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, least.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, least.cy);
    EXPECT_EQ(info.ptMaxTrackSize.x, 0);  // no maximum size of ours
}

}  // namespace
}  // namespace qav::webview2_test
