#pragma once
// Assembling and running an application on the shell: plugins, managed state, the command table,
// the build-time context (settings, window, assets, grant), then one window and its event loop.
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/command.hpp"
#include "shell/grant.hpp"
#include "shell/plugin.hpp"
#include "shell/runtime.hpp"
#include "shell/state.hpp"
#include "shell/window.hpp"

namespace qav::shell {

// Everything fixed when the executable is built.
struct AppContext {
    std::string product;
    std::string version;
    std::string identifier;
    WindowConfig window;
    Grant grant;
    std::span<const Asset> assets;
    std::vector<std::string> icon_pngs;
};

// How this build of the executable differs: test builds allow automation and script the dialogs.
struct BuildFlavor {
    bool automation = false;
    bool console_to_stderr = false;
    std::shared_ptr<DialogService> dialogs;
};

class App;

class AppBuilder {
public:
    AppBuilder();  // makes this process's bridge key

    AppBuilder& plugin(std::shared_ptr<Plugin> plugin);
    template <class T>
    AppBuilder& manage(std::shared_ptr<T> value) {
        state_.manage(std::move(value));
        return *this;
    }
    AppBuilder& commands(CommandTable table);
    AppBuilder& flavor(BuildFlavor flavor);

    // Starts the async runtime, sets up the plugins and opens the window at the start page.
    std::expected<std::unique_ptr<App>, std::string> build(AppContext context) &&;

private:
    std::string key_;
    std::vector<std::shared_ptr<Plugin>> plugins_;
    StateRegistry state_;
    CommandTable commands_;
    BuildFlavor flavor_;
};

class App {
public:
    void run() { window_->run(); }
    WebWindow& window() { return *window_; }
    Context& context() { return *context_; }

private:
    friend class AppBuilder;
    AppContext config_;
    StateRegistry state_;
    CommandTable commands_;
    std::vector<std::shared_ptr<Plugin>> plugins_;
    std::unique_ptr<AssetTable> assets_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<WebWindow> window_;
    std::shared_ptr<DialogService> dialogs_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<Bridge> bridge_;
};

// The app protocol's origin; stable across runs so the page's local storage survives restarts.
inline constexpr std::string_view app_scheme = "qav";
inline constexpr std::string_view app_host = "app";
inline constexpr std::string_view ipc_scheme = "qav-ipc";
inline constexpr std::string_view ipc_host = "bridge";

}  // namespace qav::shell
