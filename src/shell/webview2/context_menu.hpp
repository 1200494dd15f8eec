#pragma once
// The web view's right-click menu on Windows, cut down by the shared rule (shell/menu_trim.hpp):
// Cut, Copy, Paste and Select all in text fields, Copy on a selection, Copy link on a link, and the
// inspector in test builds. A menu with nothing left is not shown.
#include "shell/menu_trim.hpp"
#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

// What an entry of the runtime's menu is to the rule, by its kind and unlocalized name.
MenuEntry entry_of(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind, std::wstring_view name, bool keep_inspector);

// Trims one requested menu; marks it handled (no menu) when nothing is left.
HRESULT trim_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args, bool keep_inspector);

// Trims every menu of the view. A runtime too old to say what its menu holds shows none.
HRESULT attach_context_menu(ICoreWebView2* view, ICoreWebView2Settings* settings, bool keep_inspector);

}  // namespace qav::shell::webview2
