/*
 * Trims WebKit's right-click menu. Each item is classified as kept, dropped or separator, the
 * shared entries_to_remove rule picks the indices to drop, and those items are removed. The signal
 * handler returns TRUE for a menu left empty, which stops it from being shown.
 */
#include "shell/gtk/context_menu.hpp"

#include <vector>

#include "shell/menu_trim.hpp"

namespace qav::shell::gtk {
namespace {

MenuEntry entry_of(WebKitContextMenuItem* item, bool keep_inspector) {
    if (webkit_context_menu_item_is_separator(item)) return MenuEntry::separator;
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
        return MenuEntry::kept;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        return keep_inspector ? MenuEntry::kept : MenuEntry::dropped;
    default:
        return MenuEntry::dropped;
    }
}

}  // namespace

bool trim_context_menu(WebKitContextMenu* menu, bool keep_inspector) {
    // All item pointers are gathered before any removal, so the indices that entries_to_remove
    // returns still name the original items.
    std::vector<WebKitContextMenuItem*> items;
    std::vector<MenuEntry> entries;
    for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
        items.push_back(WEBKIT_CONTEXT_MENU_ITEM(it->data));
        entries.push_back(entry_of(items.back(), keep_inspector));
    }
    for (std::size_t i : entries_to_remove(entries)) webkit_context_menu_remove(menu, items[i]);
    return webkit_context_menu_get_n_items(menu) == 0;
}

void install_context_menu(WebKitWebView* view, bool keep_inspector) {
    // The unary plus turns the capture-less lambda into a plain function pointer for G_CALLBACK;
    // keep_inspector travels as the user data, where any non-null pointer (the view) means true.
    auto on_menu = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer keep) {
        return trim_context_menu(menu, keep != nullptr) ? TRUE : FALSE;
    };
    g_signal_connect(view, "context-menu", G_CALLBACK(on_menu), keep_inspector ? view : nullptr);
}

}  // namespace qav::shell::gtk
