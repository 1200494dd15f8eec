#pragma once
// The mouse's back and forward buttons. WebKitGTK neither steps through the history for them nor
// tells the page which button it was (the page sees a press of button 0, as if it were the main
// one), so the window takes them before the web view does.
#include <webkit2/webkit2.h>

namespace qav::shell::gtk {

// X numbers the thumb buttons 8 (back) and 9 (forward). A press steps the view's history, which the
// page follows as it does the window's own back and forward; neither press nor release reaches the page.
void install_mouse_history(WebKitWebView* view);

}  // namespace qav::shell::gtk
