#pragma once
// What the web view may do: it never leaves the app (every frame included), never opens a window,
// and runs the shell's scripts only in the app's own top frame.
#include <string>
#include <string_view>

#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

struct AppOrigin {
    std::string scheme, host;
};

// The app itself, or an empty document.
bool allowed_navigation(std::string_view uri, const AppOrigin& app);

// WebView2 runs a document-created script in every frame of every document: the script is wrapped so
// that it runs only in the top frame of the app's origin.
std::wstring top_frame_script(std::string_view source, const AppOrigin& app);

HRESULT check_navigation(ICoreWebView2NavigationStartingEventArgs* args, const AppOrigin& app);
HRESULT refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);

// Both rules on the view, for its top frame and its inner frames.
HRESULT attach_policy(ICoreWebView2* view, const AppOrigin& app);

}  // namespace qav::shell::webview2
