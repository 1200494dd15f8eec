#pragma once
// The web view's right-click menu on GTK, cut down by the shared rule (shell/menu_trim.hpp).
#include <webkit2/webkit2.h>

namespace qav::shell::gtk {

// Keeps Cut, Copy, Paste and Select all (text fields), Copy (a selection) and Copy link (a link),
// plus the inspector when keep_inspector is set (test builds); drops everything else and the
// separators left at the ends or side by side. True when nothing is left to show.
bool trim_context_menu(WebKitContextMenu* menu, bool keep_inspector);

// Connects the trimming to the view's "context-menu" signal; an empty menu is not shown at all.
void install_context_menu(WebKitWebView* view, bool keep_inspector);

}  // namespace qav::shell::gtk
