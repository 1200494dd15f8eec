#include "shell/gtk/mouse_history.hpp"

namespace qav::shell::gtk {
namespace {

constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer) {
    if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
    // Only a press steps; a double press comes as two presses and a GDK_2BUTTON_PRESS, which is skipped.
    if (event->type == GDK_BUTTON_PRESS) {
        auto* view = WEBKIT_WEB_VIEW(widget);
        if (event->button == kBackButton && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
        if (event->button == kForwardButton && webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
    }
    return TRUE;
}

}  // namespace

void install_mouse_history(WebKitWebView* view) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), nullptr);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), nullptr);
}

}  // namespace qav::shell::gtk
