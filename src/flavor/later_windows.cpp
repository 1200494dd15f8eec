/*
 * Runs work at once for a zero delay, and otherwise schedules it through webview2::run_after.
 */
#include "flavor/later.hpp"

#include "shell/webview2/main_thread.hpp"

namespace qav {

void run_later(unsigned delay_ms, shell::Work work) {
    if (delay_ms == 0) return work();
    shell::webview2::run_after(delay_ms, std::move(work));
}

}  // namespace qav
