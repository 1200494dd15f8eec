#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/dialogs.hpp"

namespace qav::shell::gtk {

// Native file dialogs and message boxes parented to the window. The page's alert() and confirm()
// are answered by the same message boxes, synchronously as the page expects. A replacement (test
// builds: scripted answers) takes the place of the native dialogs everywhere.
std::shared_ptr<DialogService> make_dialog_service(GtkWindow* parent, WebKitWebView* view,
                                                   std::shared_ptr<DialogService> replacement);

void set_window_icons(GtkWindow* window, const std::vector<std::string>& pngs);

}  // namespace qav::shell::gtk
