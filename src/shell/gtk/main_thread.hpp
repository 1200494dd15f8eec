#pragma once
// Hops work onto the GLib main context that runs the window.
#include <functional>

namespace qav::shell::gtk {

void post_to_main(std::function<void()> work);

}  // namespace qav::shell::gtk
