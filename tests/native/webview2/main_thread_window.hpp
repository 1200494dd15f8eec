#pragma once
// A hidden message-only window that runs the main thread's posted work, and a bounded message pump.
#include <chrono>
#include <functional>

#include "shell/webview2/main_thread.hpp"

namespace qav::webview2_test {

inline HWND attach_message_window() {
    static HWND window = [] {
        WNDCLASSW wc{};
        wc.lpszClassName = L"QavTestMessages";
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == shell::webview2::posted_work_message) {
                shell::webview2::run_posted_work();
                return 0;
            }
            return ::DefWindowProcW(hwnd, message, wparam, lparam);
        };
        ::RegisterClassW(&wc);
        return ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    shell::webview2::attach_main_thread(window);
    return window;
}

// Runs this thread's messages until `done` says so or `limit` has passed; whether it was done.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

}  // namespace qav::webview2_test
