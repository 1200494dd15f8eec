// The web view's right-click menu: only editing and copying stay (and the inspector in test
// builds), and a menu with nothing left is not shown.
#include <vector>

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/context_menu.hpp"

namespace qav::test {
namespace {

// Separators are built and told apart by their own calls; this stands for one in the lists below.
constexpr WebKitContextMenuAction kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Builds a fresh menu holding the given actions in order, turning each kSeparator entry into a
// separator item and every other entry into the stock item for that action. The caller owns the
// menu and must unref it.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (auto action : actions)
        webkit_context_menu_append(menu, action == kSeparator ? webkit_context_menu_item_new_separator()
                                                              : webkit_context_menu_item_new_from_stock_action(action));
    return menu;
}

// Reads the items back in order and maps separators to kSeparator, so the result compares directly
// with a Case's expected list.
std::vector<WebKitContextMenuAction> left_in(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuAction> left;
    for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
        left.push_back(webkit_context_menu_item_is_separator(item) ? kSeparator
                                                                   : webkit_context_menu_item_get_stock_action(item));
    }
    return left;
}

// One menu to trim. `what` labels failure output, `offered` is the menu as built, `keep_inspector`
// is passed to the trim, and `left` is what must remain. An empty `left` means the menu should not
// be shown.
struct Case {
    const char* what;
    std::vector<WebKitContextMenuAction> offered;
    bool keep_inspector;
    std::vector<WebKitContextMenuAction> left;
};

TEST(ContextMenu, KeepsOnlyEditingCopyingAndTheTestBuildsInspector) {
    // In the text-field case, Unicode and Delete go, and the separator before Select All stays
    // between two kept groups. When the inspector is not kept, Inspect Element and the separator
    // before it both go. In the selection case, Copy, separator, Reload becomes just Copy, so a
    // separator with nothing kept after it is dropped.
    const Case cases[] = {
        {"the page", {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                      WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}, false, {}},
        {"a text field",
         {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT,
          WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
          kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
         false,
         {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator,
          WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
        {"a selection", {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}, false,
         {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
        {"a link",
         {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
         false, {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
        {"the page in a test build",
         {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}, true,
         {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}},
    };
    // Each case builds its own menu, so one case's trimming cannot leak into the next.
    for (const Case& c : cases) {
        WebKitContextMenu* menu = menu_of(c.offered);
        // The trim's return value must be true exactly when nothing is left. In "the page" case,
        // all four navigation actions go, and it must report true.
        EXPECT_EQ(shell::gtk::trim_context_menu(menu, c.keep_inspector), c.left.empty()) << c.what;
        EXPECT_EQ(left_in(menu), c.left) << c.what;
        // The menu was never handed to a view, so this unref releases it.
        g_object_unref(menu);
    }
}

}  // namespace
}  // namespace qav::test
