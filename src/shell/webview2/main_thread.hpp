#pragma once
// Work for the window's thread: queued from any thread and run when the window gets the message
// that says so; work posted before the window exists waits in the queue.
#include <windows.h>

#include "shell/command.hpp"

namespace qav::shell::webview2 {

inline constexpr UINT posted_work_message = WM_APP;

void post_to_main(Work work);
// On the window's thread only: runs work there after `ms` milliseconds.
void run_after(unsigned ms, Work work);
// From now on posted work wakes this window; the window's procedure calls run_posted_work when it
// gets posted_work_message.
void attach_main_thread(HWND window);
void run_posted_work();

}  // namespace qav::shell::webview2
