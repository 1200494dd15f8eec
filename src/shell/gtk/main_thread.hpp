#pragma once
// Hops work onto the GLib main context that runs the window.
#include "shell/task.hpp"

namespace qav::shell::gtk {

void post_to_main(Work work);
// On the main thread: runs work there after `ms` milliseconds.
void run_after(unsigned ms, Work work);

}  // namespace qav::shell::gtk
