#pragma once
// The window with its web view, as the shared shell sees it. Each backend (gtk/ now, a WebView2 one
// later) provides create_web_window; nothing outside the backend knows which one it is.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/dialogs.hpp"

namespace qav::shell {

struct WindowConfig {
    std::string label = "main";
    std::string title;
    int width = 1280, height = 800;          // logical pixels, inner size
    int min_width = 360, min_height = 560;
    bool resizable = true;
};

struct WebWindowSetup {
    std::string identifier;         // names the web view's data folder
    WindowConfig window;
    const AssetTable* assets;
    std::string app_scheme;         // the page is served at app_scheme://app_host/
    std::string app_host;
    std::string ipc_scheme;         // calls arrive as POSTs to ipc_scheme://ipc_host/NAME
    std::string ipc_host;
    std::vector<std::string> init_scripts;   // run at document start in the top frame of app pages
    std::function<void(BridgeCall, Responder)> dispatch;
    bool automation = false;        // test builds only: let WebDriver drive the window
    bool console_to_stderr = false;
    std::vector<std::string> icon_pngs;  // PNG images of the window icon, any sizes
    std::shared_ptr<DialogService> dialogs;  // replaces the native dialogs when set (test builds)
};

class WebWindow {
public:
    virtual ~WebWindow() = default;
    // Runs the event loop; closing the window ends the process.
    virtual void run() = 0;
    // Runs work on the window's thread (from any thread).
    virtual void post(Work work) = 0;
    virtual std::shared_ptr<ChannelSink> channels() = 0;
    virtual std::shared_ptr<DialogService> dialogs() = 0;
    virtual void load_start_page() = 0;
    // Runs an async function body in the page's top frame and hands its awaited result as JSON, or
    // the exception's text. For tests and the automation of test builds.
    virtual void evaluate(std::string function_body, std::function<void(std::expected<Json, std::string>)> done) = 0;
};

std::expected<std::unique_ptr<WebWindow>, std::string> create_web_window(WebWindowSetup setup);

}  // namespace qav::shell
