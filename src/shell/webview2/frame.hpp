#pragma once
// The top-level window that holds the web view: sizes in logical pixels scaled by the window's DPI
// (the executable is per-monitor DPI aware), a minimum inner size, a black background, and the posted
// work of the main thread.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/command.hpp"  // before windows.h: the networking headers under it come first
#include "shell/window.hpp"

#include <windows.h>

namespace qav::shell::webview2 {

// The outer size of a window whose inner size is width × height logical pixels at `dpi`.
SIZE outer_size(int width, int height, UINT dpi, DWORD style, DWORD ex_style);
DWORD frame_style(const WindowConfig& config);
// What WM_GETMINMAXINFO answers: the outer size that keeps the minimum inner size at `dpi`.
POINT min_track_size(const WindowConfig& config, UINT dpi);

class Frame {
public:
    struct Events {
        std::function<void(RECT client)> resized;
        std::function<void()> focused;
        std::function<void()> moved;
    };

    static std::expected<std::unique_ptr<Frame>, std::string> create(const WindowConfig& config, Events events);
    ~Frame();
    HWND hwnd() const { return hwnd_; }
    void show();
    // Answers WM_GETMINMAXINFO: the minimum inner size at the window's DPI.
    void limit(MINMAXINFO& info) const;

private:
    Frame(WindowConfig config, Events events) : config_(std::move(config)), events_(std::move(events)) {}
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void set_icons();

    WindowConfig config_;
    Events events_;
    HWND hwnd_ = nullptr;
};

}  // namespace qav::shell::webview2
