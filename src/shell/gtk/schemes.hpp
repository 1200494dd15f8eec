#pragma once
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"

namespace qav::shell::gtk {

struct SchemeSetup {
    std::string app_scheme, app_host;
    std::string ipc_scheme, ipc_host;
    const AssetTable* assets;
    std::function<void(BridgeCall, Responder)> dispatch;
    std::string window_label;
};

// Registers the app protocol (the embedded page) and the bridge protocol (command calls) on the
// context, both as secure schemes.
void register_schemes(WebKitWebContext* context, const SchemeSetup& setup);

}  // namespace qav::shell::gtk
