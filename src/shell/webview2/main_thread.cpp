#include "shell/webview2/main_thread.hpp"

#include <deque>
#include <map>
#include <mutex>

namespace qav::shell::webview2 {
namespace {

struct Queue {
    std::mutex mutex;
    std::deque<Work> work;
    HWND window = nullptr;
};

Queue& queue() {
    static Queue q;
    return q;
}

// Timers of the window's thread, by their id; touched on that thread only.
std::map<UINT_PTR, Work>& timers() {
    static std::map<UINT_PTR, Work> t;
    return t;
}

void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    auto found = timers().find(id);
    if (found == timers().end()) return;
    Work work = std::move(found->second);
    timers().erase(found);
    work();
}

}  // namespace

void post_to_main(Work work) {
    Queue& q = queue();
    HWND wake = nullptr;
    {
        std::lock_guard lock(q.mutex);
        q.work.push_back(std::move(work));
        // One message wakes the window for everything queued until it runs.
        if (q.work.size() == 1) wake = q.window;
    }
    if (wake) ::PostMessageW(wake, posted_work_message, 0, 0);
}

void run_after(unsigned ms, Work work) {
    if (ms == 0) return post_to_main(std::move(work));
    UINT_PTR id = ::SetTimer(nullptr, 0, ms, on_timer);
    if (id == 0) return post_to_main(std::move(work));  // no timer left: sooner rather than never
    timers()[id] = std::move(work);
}

void attach_main_thread(HWND window) {
    Queue& q = queue();
    bool waiting = false;
    {
        std::lock_guard lock(q.mutex);
        q.window = window;
        waiting = !q.work.empty();
    }
    if (waiting) ::PostMessageW(window, posted_work_message, 0, 0);
}

// One item at a time, with a wake posted first while more wait: an item that opens a modal dialog
// runs its own message loop, in which the rest of the queue keeps going in order.
void run_posted_work() {
    Queue& q = queue();
    Work work;
    HWND wake = nullptr;
    {
        std::lock_guard lock(q.mutex);
        if (q.work.empty()) return;
        work = std::move(q.work.front());
        q.work.pop_front();
        if (!q.work.empty()) wake = q.window;
    }
    if (wake) ::PostMessageW(wake, posted_work_message, 0, 0);
    work();
}

}  // namespace qav::shell::webview2
