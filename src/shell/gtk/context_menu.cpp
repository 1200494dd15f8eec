#include "shell/gtk/context_menu.hpp"

namespace qav::shell::gtk {
namespace {

bool kept(WebKitContextMenuItem* item, bool keep_inspector) {
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
        return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        return keep_inspector;
    default:
        return false;
    }
}

}  // namespace

bool trim_context_menu(WebKitContextMenu* menu, bool keep_inspector) {
    // Walks a copy of the list: removing an item changes the menu's own.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    bool separator_allowed = false;
    WebKitContextMenuItem* pending_separator = nullptr;
    for (GList* it = items; it; it = it->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
        if (webkit_context_menu_item_is_separator(item)) {
            // One separator between kept items at most, and none at the ends.
            if (!separator_allowed || pending_separator) webkit_context_menu_remove(menu, item);
            else pending_separator = item;
            continue;
        }
        if (!kept(item, keep_inspector)) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        separator_allowed = true;
        pending_separator = nullptr;
    }
    if (pending_separator) webkit_context_menu_remove(menu, pending_separator);
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0;
}

void install_context_menu(WebKitWebView* view, bool keep_inspector) {
    auto on_menu = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer keep) {
        return trim_context_menu(menu, keep != nullptr) ? TRUE : FALSE;
    };
    g_signal_connect(view, "context-menu", G_CALLBACK(on_menu), keep_inspector ? view : nullptr);
}

}  // namespace qav::shell::gtk
