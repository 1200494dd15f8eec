/*
 * Builds the GTK channel sink from the shared batching sink. It supplies main-thread posting and
 * timers, plus a runner that evaluates each batch's script in the web view unless the view has
 * already been destroyed.
 */
#include "shell/gtk/channel_sink.hpp"

#include <memory>

#include "shell/batching_sink.hpp"
#include "shell/gtk/main_thread.hpp"

namespace qav::shell::gtk {
namespace {

// The view, or null once it is gone.
struct ViewRef {
    // The weak pointer makes GObject null out view when the view is finalized, so run can skip a
    // dead view; the destructor unregisters only while the view still lives.
    explicit ViewRef(WebKitWebView* v) : view(v) { g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view)); }
    ViewRef(const ViewRef&) = delete;
    ViewRef& operator=(const ViewRef&) = delete;
    ~ViewRef() {
        if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    }
    WebKitWebView* view;
};

}  // namespace

std::shared_ptr<ChannelSink> make_channel_sink(WebKitWebView* view) {
    auto ref = std::make_shared<ViewRef>(view);
    return make_batching_sink({.post = post_to_main,
                               .run_after = run_after,
                               .run = [ref](const std::string& script) {
                                   if (ref->view == nullptr) return;
                                   webkit_web_view_evaluate_javascript(ref->view, script.c_str(),
                                                                       static_cast<gssize>(script.size()), nullptr,
                                                                       nullptr, nullptr, nullptr, nullptr);
                               }});
}

}  // namespace qav::shell::gtk
