#include "shell/webview2/frame.hpp"

#include <cstdlib>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"
#include "shell/webview2/main_thread.hpp"

namespace qav::shell::webview2 {
namespace {

constexpr const wchar_t* class_name = L"QavWindow";
// The application icon in the executable's resources (packaging/windows/qav.rc).
constexpr int icon_resource = 1;

int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), 96); }

}  // namespace

SIZE outer_size(int width, int height, UINT dpi, DWORD style, DWORD ex_style) {
    RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
    ::AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

DWORD frame_style(const WindowConfig& config) {
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (!config.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return style;
}

POINT min_track_size(const WindowConfig& config, UINT dpi) {
    SIZE least = outer_size(config.min_width, config.min_height, dpi, frame_style(config), 0);
    return {least.cx, least.cy};
}

std::expected<std::unique_ptr<Frame>, std::string> Frame::create(const WindowConfig& config, Events events) {
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = procedure;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // Black until the page paints its own black background: nothing white flashes.
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = class_name;
        return ::RegisterClassExW(&wc);
    }();
    if (atom == 0) return std::unexpected("the window class could not be registered: " + platform::os_error(static_cast<int>(::GetLastError())).message);

    auto frame = std::unique_ptr<Frame>(new Frame(config, std::move(events)));
    DWORD style = frame_style(config);
    // Created at the system's DPI, then sized for the DPI of the monitor the system placed it on.
    SIZE size = outer_size(config.width, config.height, ::GetDpiForSystem(), style, 0);
    HWND hwnd = ::CreateWindowExW(0, class_name, platform::widen(config.title).c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                  frame.get());
    if (hwnd == nullptr) return std::unexpected("the window could not be created: " + platform::os_error(static_cast<int>(::GetLastError())).message);
    UINT dpi = ::GetDpiForWindow(hwnd);
    size = outer_size(config.width, config.height, dpi, style, 0);
    ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->set_icons();
    attach_main_thread(hwnd);
    return frame;
}

Frame::~Frame() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

void Frame::show() {
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd_);
    ::SetForegroundWindow(hwnd_);
}

void Frame::limit(MINMAXINFO& info) const {
    info.ptMinTrackSize = min_track_size(config_, ::GetDpiForWindow(hwnd_));
}

void Frame::set_icons() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    UINT dpi = ::GetDpiForWindow(hwnd_);
    for (auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        int side = ::GetSystemMetricsForDpi(metric, dpi);
        auto icon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(icon_resource), IMAGE_ICON, side, side, 0));
        if (icon == nullptr) continue;
        // Loaded at this DPI's size, so not shared: the icon it replaces (after a DPI change) is ours to free.
        auto replaced = reinterpret_cast<HICON>(::SendMessageW(hwnd_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon)));
        if (replaced) ::DestroyIcon(replaced);
    }
}

LRESULT CALLBACK Frame::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* frame = static_cast<Frame*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        frame->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
    }
    if (message == posted_work_message) {
        run_posted_work();
        return 0;
    }
    auto* frame = reinterpret_cast<Frame*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return frame ? frame->handle(message, wparam, lparam) : ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Frame::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO:
        limit(*reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_SIZE: {
        RECT client;
        ::GetClientRect(hwnd_, &client);
        if (events_.resized) events_.resized(client);
        return 0;
    }
    case WM_MOVE:
        // The web view places its pop-ups (a <select>'s list, the input method's window) by it.
        if (events_.moved) events_.moved();
        return 0;
    case WM_SETFOCUS:
        if (events_.focused) events_.focused();
        return 0;
    case WM_DPICHANGED: {
        // The system's suggestion keeps the inner size in logical pixels on the new monitor.
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        set_icons();
        return 0;
    }
    case WM_DESTROY:
        // Closing the window ends the process at once: nothing of the application runs at exit, and
        // transfers still in progress are abandoned.
        std::_Exit(0);
    default:
        return ::DefWindowProcW(hwnd_, message, wparam, lparam);
    }
}

}  // namespace qav::shell::webview2
