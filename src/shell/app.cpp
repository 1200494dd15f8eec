/*
 * Builds the single App from what the builder gathered. It moves plugins, state and commands into
 * the App and starts the runtime. Next it creates the window with the bridge script and the plugin
 * scripts, then wires the main thread, context, plugins and bridge to that window. Each step needs
 * what the one before it made, and the start page loads last.
 */
#include "shell/app.hpp"

#include <algorithm>
#include <random>
#include <thread>

namespace qav::generated {
extern const std::string_view bridge_js;
}

namespace qav::shell {
namespace {

std::string random_key() {
    std::random_device device;  // the system's random source
    std::string key;
    constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        auto word = device();
        // Each draw gives its low four bytes, high nibble first, so a low byte 0x3a becomes "3a";
        // 16 draws make a 128-character key.
        for (int j = 0; j < 4; ++j, word >>= 8) {
            key += hex[(word >> 4) & 0xf];
            key += hex[word & 0xf];
        }
    }
    return key;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement that itself contains from is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

AppBuilder::AppBuilder() : key_(random_key()) {}

AppBuilder& AppBuilder::plugin(std::shared_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::commands(CommandTable table) {
    commands_ = std::move(table);
    return *this;
}

AppBuilder& AppBuilder::flavor(BuildFlavor flavor) {
    flavor_ = std::move(flavor);
    return *this;
}

std::expected<std::unique_ptr<App>, std::string> AppBuilder::build(AppContext context) && {
    auto app = std::unique_ptr<App>(new App());
    app->config_ = std::move(context);
    app->state_ = std::move(state_);
    app->commands_ = std::move(commands_);
    app->plugins_ = std::move(plugins_);
    app->assets_ = std::make_unique<AssetTable>(app->config_.assets);
    // hardware_concurrency reports 0 when it cannot tell; the floor keeps at least two.
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    app->runtime_ = std::make_unique<Runtime>(cores, 16);

    std::string ipc = std::string(ipc_scheme) + "://" + std::string(ipc_host) + "/";
    std::vector<std::string> scripts{
        replace_all(replace_all(std::string(generated::bridge_js), "@QAV_KEY@", key_), "@QAV_IPC@", ipc)};
    for (const auto& plugin : app->plugins_)
        if (auto script = plugin->init_script(); !script.empty()) scripts.push_back(std::move(script));

    // The dispatch lambda reads raw->bridge_ when a call arrives, not now; bridge_ is only made
    // below, and the start page loads after that.
    App* raw = app.get();
    WebWindowSetup setup{
        .identifier = app->config_.identifier,
        .window = app->config_.window,
        .assets = app->assets_.get(),
        .app_scheme = std::string(app_scheme),
        .app_host = std::string(app_host),
        .ipc_scheme = std::string(ipc_scheme),
        .ipc_host = std::string(ipc_host),
        .init_scripts = std::move(scripts),
        .dispatch = [raw](BridgeCall call, Responder respond) { raw->bridge_->dispatch(std::move(call), std::move(respond)); },
        .automation = flavor_.automation,
        .console_to_stderr = flavor_.console_to_stderr,
        .icon_pngs = app->config_.icon_pngs,
        .dialogs = flavor_.dialogs,
    };
    auto window = create_web_window(std::move(setup));
    if (!window) return std::unexpected(window.error());
    app->window_ = std::move(*window);
    app->dialogs_ = app->window_->dialogs();
    WebWindow* window_ptr = app->window_.get();
    app->runtime_->set_main_thread([window_ptr](Work work) { window_ptr->post(std::move(work)); });
    app->context_ = std::make_unique<Context>(Context{app->state_, *app->runtime_, *app->dialogs_, app->config_.grant});
    // Plugins are set up once the context exists and before the bridge is made, so no page call
    // can reach a plugin that has not been set up.
    for (const auto& plugin : app->plugins_) plugin->setup(*app->context_);

    app->bridge_ = std::make_unique<Bridge>(Bridge::Setup{
        .app_origin = Origin{std::string(app_scheme), std::string(app_host), ""},
        .key = key_,
        .commands = &app->commands_,
        .plugins = app->plugins_,
        .grant = app->config_.grant,
        .context = app->context_.get(),
        .post_to_main = [window_ptr](Work work) { window_ptr->post(std::move(work)); },
        .channels = app->window_->channels(),
    });
    app->window_->load_start_page();
    return app;
}

}  // namespace qav::shell
