#pragma once
// The web view's own right-click menu, cut down to what fits an application: Back, Forward, Stop,
// Reload and the like act on the app as if it were a web page, so only editing and copying stay.
#include <webkit2/webkit2.h>

namespace qav::shell::gtk {

// Keeps Cut, Copy, Paste and Select all (text fields), Copy (a selection) and Copy link (a link),
// plus the inspector when keep_inspector is set (test builds); drops everything else and the
// separators left at the ends or side by side. True when nothing is left to show.
bool trim_context_menu(WebKitContextMenu* menu, bool keep_inspector);

// Connects the trimming to the view's "context-menu" signal; an empty menu is not shown at all.
void install_context_menu(WebKitWebView* view, bool keep_inspector);

}  // namespace qav::shell::gtk
