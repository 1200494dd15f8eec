// The main window as the user gets it: title, size, smallest size, a black background so no white
// flashes before the page paints, and no web-page menu on right-click.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "webview_fixture.hpp"

namespace qav::test {
namespace {

// Reaches the GTK window and web view directly, beneath the page scripts.
class MainWindow : public WebViewTest {
protected:
    // Gives the last visible toplevel in GTK's list, or nullptr when none is visible.
    static GtkWindow* window() {
        GList* windows = gtk_window_list_toplevels();
        GtkWindow* found = nullptr;
        for (GList* it = windows; it; it = it->next)
            if (gtk_widget_get_visible(GTK_WIDGET(it->data))) found = GTK_WINDOW(it->data);
        g_list_free(windows);
        return found;
    }
    // Fifty page round trips let the main loop process pending resize and configure events before
    // the size is read.
    static void settle() {
        for (int i = 0; i < 50; ++i) page("return 1;");
    }
};

TEST_F(MainWindow, OpensAt1280By800WithTheProductTitle) {
    GtkWindow* main = window();
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(gtk_window_get_title(main), "QAV");
    int width = 0, height = 0;
    gtk_window_get_size(main, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);
    EXPECT_TRUE(gtk_window_get_resizable(main));
    // Passes only when the window keeps its title bar and frame.
    EXPECT_FALSE(gtk_window_get_decorated(main) == FALSE);
}

TEST_F(MainWindow, CannotBeMadeSmallerThan360By560) {
    GtkWindow* main = window();
    ASSERT_NE(main, nullptr);
    // Asks for 100 by 100, below the minimum, so the window must clamp the size to at least 360 by
    // 560.
    gtk_window_resize(main, 100, 100);
    settle();
    int width = 0, height = 0;
    gtk_window_get_size(main, &width, &height);
    EXPECT_GE(width, 360);
    EXPECT_GE(height, 560);
    // The window is shared by all tests, so the size that OpensAt1280By800WithTheProductTitle
    // expects is put back.
    gtk_window_resize(main, 1280, 800);
    settle();
}

TEST_F(MainWindow, WebViewBackgroundIsOpaqueBlack) {
    GtkWindow* main = window();
    ASSERT_NE(main, nullptr);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(main));
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(child));
    GdkRGBA color{};
    webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(child), &color);
    // GdkRGBA channels are doubles from 0 to 1, so an alpha of 1 means fully opaque.
    EXPECT_EQ(color.red, 0);
    EXPECT_EQ(color.green, 0);
    EXPECT_EQ(color.blue, 0);
    EXPECT_EQ(color.alpha, 1);
}

TEST_F(MainWindow, RightClickOffersNoReloadNorHistory) {
    GtkWindow* main = window();
    ASSERT_NE(main, nullptr);
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(main));
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(view));
    // Fills a menu with back and reload, then emits the signal directly; the handler must both
    // empty the menu and return TRUE.
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD})
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
    gboolean suppressed = FALSE;
    // No event and no hit test result are passed, only the menu and the return slot.
    g_signal_emit_by_name(view, "context-menu", menu, nullptr, nullptr, &suppressed);
    EXPECT_TRUE(suppressed);
    EXPECT_EQ(webkit_context_menu_get_n_items(menu), 0u);
    g_object_unref(menu);
}

}  // namespace
}  // namespace qav::test
