/*
 * Trims each context menu the runtime is about to show. The attach step enables default menus only
 * when the runtime has ContextMenuRequested, then registers a handler. For each request, the
 * handler classifies every entry with entry_of, asks the shared rule which indices to drop, and
 * removes them from the back. The menu is suppressed when nothing survives or anything cannot be
 * read.
 */
#include "shell/webview2/context_menu.hpp"

#include <vector>

namespace qav::shell::webview2 {
namespace {

using MenuHandler = Handler<ICoreWebView2ContextMenuRequestedEventHandler, IID_ICoreWebView2ContextMenuRequestedEventHandler,
                            ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*>;

}  // namespace

MenuEntry entry_of(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind, std::wstring_view name, bool keep_inspector) {
    if (kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR) return MenuEntry::separator;
    if (name == L"cut" || name == L"copy" || name == L"paste" || name == L"selectAll" || name == L"copyLinkLocation")
        return MenuEntry::kept;
    if (name == L"inspectElement" && keep_inspector) return MenuEntry::kept;
    return MenuEntry::dropped;
}

HRESULT trim_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args, bool keep_inspector) {
    Com<ICoreWebView2ContextMenuItemCollection> items;
    UINT32 count = 0;
    // Every read failure marks the event handled, so a menu that cannot be inspected is never
    // shown untrimmed.
    if (HRESULT result = args->get_MenuItems(items.put()); FAILED(result) || !items) return args->put_Handled(TRUE);
    if (HRESULT result = items->get_Count(&count); FAILED(result)) return args->put_Handled(TRUE);
    std::vector<MenuEntry> entries;
    for (UINT32 i = 0; i < count; ++i) {
        Com<ICoreWebView2ContextMenuItem> item;
        COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
        CoString name;
        if (FAILED(items->GetValueAtIndex(i, item.put())) || !item || FAILED(item->get_Kind(&kind)) ||
            FAILED(item->get_Name(name.put())))
            return args->put_Handled(TRUE);  // a menu we cannot read is not shown
        entries.push_back(entry_of(kind, name.view(), keep_inspector));
    }
    // The rule returns indices into entries, which match the collection's positions because
    // entries was filled in index order.
    auto removed = entries_to_remove(entries);
    // From the last: removing an entry moves those after it.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (FAILED(items->RemoveValueAtIndex(static_cast<UINT32>(*it)))) return args->put_Handled(TRUE);
    // Example: a menu of one separator and two dropped commands removes all three, so it is marked
    // handled rather than shown empty.
    return removed.size() == entries.size() ? args->put_Handled(TRUE) : S_OK;
}

HRESULT attach_context_menu(ICoreWebView2* view, ICoreWebView2Settings* settings, bool keep_inspector) {
    auto eleven = Com<ICoreWebView2>::share(view).as<ICoreWebView2_11>(IID_ICoreWebView2_11);
    // Without ICoreWebView2_11 menus cannot be trimmed, so default menus are switched off
    // entirely; a null settings pointer leaves them as they are.
    if (settings) settings->put_AreDefaultContextMenusEnabled(eleven ? TRUE : FALSE);
    if (!eleven) return S_OK;
    // The token is not kept, so nothing here ever removes the handler.
    EventRegistrationToken token;
    return eleven->add_ContextMenuRequested(
        MenuHandler::make([keep_inspector](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
            return trim_context_menu(args, keep_inspector);
        }).get(),
        &token);
}

}  // namespace qav::shell::webview2
