/*
 * Both helpers box the work on the heap and give GLib a trampoline that runs it once and removes
 * its source; the destroy-notify then frees the box.
 */
#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace qav::shell::gtk {

void post_to_main(Work work) {
    auto* boxed = new Work(std::move(work));
    // A null context means the default one; invoke runs the work at once when called on its owning
    // thread, and otherwise queues it.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<Work*>(data); });
}

void run_after(unsigned ms, Work work) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace qav::shell::gtk
