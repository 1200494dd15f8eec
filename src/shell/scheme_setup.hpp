#pragma once
// What a backend's two protocols need: the app protocol serves the embedded page, the bridge
// protocol carries command calls to the shared dispatch.
#include <functional>
#include <string>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"

namespace qav::shell {

struct SchemeSetup {
    std::string app_scheme, app_host;
    std::string ipc_scheme, ipc_host;
    const AssetTable* assets;
    std::function<void(BridgeCall, Responder)> dispatch;
    std::string window_label;
};

}  // namespace qav::shell
