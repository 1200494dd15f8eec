#pragma once
// The page's alert() and confirm() as the shell's own message boxes (the web view's are turned off).
#include <memory>

#include "shell/dialogs.hpp"
#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

// Answers one script dialog through the service, on the window's thread once the event's handler
// has returned; prompt() gives null, and a leave-page question lets the page go.
HRESULT answer_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, const std::shared_ptr<DialogService>& dialogs);
HRESULT attach_script_dialogs(ICoreWebView2* view, std::shared_ptr<DialogService> dialogs);

}  // namespace qav::shell::webview2
