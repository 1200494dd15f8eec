#pragma once
// The environment's options, our own object (the SDK's helper needs WRL): extra browser arguments and
// the custom schemes the page is served and calls through.
#include <string>
#include <vector>

#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

struct SchemeRegistration {
    std::wstring name;
    std::vector<std::wstring> allowed_origins;  // origins that may fetch it across origins
};

// Every scheme is registered as secure (a secure context for the page: crypto.subtle, module imports)
// and with an authority, so scheme://host/ has the origin scheme://host.
Com<ICoreWebView2EnvironmentOptions> make_options(std::wstring browser_arguments,
                                                  std::vector<SchemeRegistration> schemes);

}  // namespace qav::shell::webview2
