// The GTK 3 + WebKitGTK window: one top-level window holding one web view that shows the app
// protocol's start page and talks to the bridge.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/channel_sink.hpp"
#include "shell/gtk/context_menu.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/fast_bytes.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/mouse_history.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/window.hpp"

namespace qav::shell {
namespace {

// Uses the XDG variable when it is set and non-empty, else HOME joined with `fallback`. For
// example, with XDG_DATA_HOME unset and HOME=/home/u, the result is /home/u/.local/share. With no
// HOME at all, /tmp takes its place.
std::filesystem::path user_folder(const char* xdg_variable, const char* fallback) {
    if (const char* value = std::getenv(xdg_variable); value && *value) return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / fallback;
}

// One GTK top-level window holding one web view. `create` must succeed before any other member is
// used, because `view_`, `window_`, `channels_` and `dialogs_` stay null until it does. `run`
// blocks in the GTK main loop, and `post` queues work onto that same loop.
class GtkWebWindow final : public WebWindow {
public:
    explicit GtkWebWindow(WebWindowSetup setup) : setup_(std::move(setup)) {}

    std::expected<void, std::string> create();
    void run() override { gtk_main(); }
    void post(Work work) override { gtk::post_to_main(std::move(work)); }
    std::shared_ptr<ChannelSink> channels() override { return channels_; }
    std::shared_ptr<DialogService> dialogs() override { return dialogs_; }
    void load_start_page() override {
        std::string start = setup_.app_scheme + "://" + setup_.app_host + "/";
        webkit_web_view_load_uri(view_, start.c_str());
    }

    void evaluate(std::string body, std::function<void(std::expected<Json, std::string>)> done) override;

private:
    WebKitWebContext* make_context();
    void install_scripts(WebKitUserContentManager* content);
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);
    bool is_app_uri(const char* uri) const;

    WebWindowSetup setup_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<ChannelSink> channels_;
    std::shared_ptr<DialogService> dialogs_;
};

// Website data and cache go under per-identifier "webview" folders, so two apps with different
// identifiers never share cookies or storage.
WebKitWebContext* GtkWebWindow::make_context() {
    auto data = user_folder("XDG_DATA_HOME", ".local/share") / setup_.identifier / "webview";
    auto cache = user_folder("XDG_CACHE_HOME", ".cache") / setup_.identifier / "webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    gtk::install_bytes_extension(context, setup_.identifier);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The scheme handlers get the asset source, the dispatcher and the window label, so bridge
    // calls from this view are answered for this window.
    gtk::register_schemes(context, {setup_.app_scheme, setup_.app_host, setup_.ipc_scheme, setup_.ipc_host,
                                    setup_.assets, setup_.dispatch, setup_.window.label});
    if (setup_.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        // When an automation session starts, it is named and told to reuse this window's view for
        // any view it asks to create, so automation never opens a second window.
        g_signal_connect(context, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, "QAV");
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
                         }),
                         this);
    }
    return context;
}

// `self` is the window passed when the signal was connected, and the already-built view is
// returned.
WebKitWebView* GtkWebWindow::on_automation_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkWebWindow*>(self)->view_;
}

void GtkWebWindow::install_scripts(WebKitUserContentManager* content) {
    std::string allowed = setup_.app_scheme + "://" + setup_.app_host + "/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    for (const std::string& source : setup_.init_scripts) {
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
}

bool GtkWebWindow::is_app_uri(const char* uri) const {
    auto origin = origin_of(uri ? uri : "");
    // Scheme and host must match exactly, and any explicit port, even an empty-looking one, makes
    // the URI foreign.
    return origin && origin->scheme == setup_.app_scheme && origin->host == setup_.app_host && origin->port.empty();
}

// The window never leaves the app, and no new window is ever opened: links meant for the
// outside are handed to the system by the opener's click handler instead.
gboolean GtkWebWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
    auto* self = static_cast<GtkWebWindow*>(data);
    // Requests for a new window are always refused here, whatever their target.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // WebKitGTK does not say which frame navigates, so every frame is held to the same rule: the
        // app itself, or an empty document.
        std::string_view target = uri ? uri : "";
        // Frames with blank or inline (srcdoc) documents must still load, so these two URIs pass
        // alongside app URIs. Every other target, including other schemes, is refused.
        bool empty_document = target == "about:blank" || target == "about:srcdoc";
        if (!empty_document && !self->is_app_uri(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    // FALSE leaves the decision to WebKit, which then handles it, including response decisions, in
    // its default way.
    return FALSE;
}

std::expected<void, std::string> GtkWebWindow::create() {
    // This fails when no display can be opened, and then nothing else is built.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
    WebKitWebContext* context = make_context();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_scripts(content);
    // Developer tools are on only under automation. Scripts may not open windows, console output
    // goes to stdout only when asked, and swipe navigation is off, so gestures cannot leave the
    // page.
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", setup_.automation ? TRUE : FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-write-console-messages-to-stdout", setup_.console_to_stderr ? TRUE : FALSE,
        "enable-back-forward-navigation-gestures", FALSE, nullptr);
    // The view is made with the context, content manager and settings at once. The local
    // references to settings and content are dropped right after.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                         "settings", settings, "is-controlled-by-automation",
                                         setup_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    // The early returns below this point leave the context and any half-made objects behind, since
    // the window object is discarded by the caller.
    if (view_ == nullptr) return std::unexpected(std::string("the web view could not be created"));

    // The view and the window (through the CSS below) are both black, so the area stays black
    // until the page paints.
    GdkRGBA black{0, 0, 0, 1};
    webkit_web_view_set_background_color(view_, &black);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this);
    gtk::install_context_menu(view_, setup_.automation);
    gtk::install_mouse_history(view_);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), setup_.window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), setup_.window.width, setup_.window.height);
    gtk_window_set_resizable(GTK_WINDOW(window_), setup_.window.resizable);
    // Only the minimum size is honoured, because `GDK_HINT_MIN_SIZE` is the only flag given, and
    // the other fields stay zero.
    GdkGeometry hints{};
    hints.min_width = setup_.window.min_width;
    hints.min_height = setup_.window.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk::set_window_icons(GTK_WINDOW(window_), setup_.icon_pngs);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background-color: #000; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Closing the window ends the process at once: nothing of the application runs at exit, and
    // transfers still in progress are abandoned.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { std::_Exit(0); }), nullptr);

    // These need the finished view and window, so they come last, just before the window is shown
    // and the view takes keyboard focus.
    channels_ = gtk::make_channel_sink(view_);
    dialogs_ = gtk::make_dialog_service(GTK_WINDOW(window_), view_, setup_.dialogs);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
}

void GtkWebWindow::evaluate(std::string body, std::function<void(std::expected<Json, std::string>)> done) {
    using Done = std::function<void(std::expected<Json, std::string>)>;
    // `done` moves to the heap because the C callback receives only a pointer. The callback takes
    // it back into a `unique_ptr`, so it is freed once it has been called.
    auto* callback = new Done(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            // The result comes back on the main loop, so `done` runs on the GTK main thread.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (value == nullptr) {
                std::string text = error ? error->message : "script failed";
                g_clear_error(&error);
                return (*done)(std::unexpected(text));
            }
            Json json;
            // A body that returns nothing yields undefined, which leaves `json` empty instead of
            // being converted. A null text from `jsc_value_to_json` also gives an empty `Json`,
            // and `parse` is called with exceptions turned off.
            if (!jsc_value_is_undefined(value)) {
                char* text = jsc_value_to_json(value, 0);
                json = text ? Json::parse(text, nullptr, false) : Json();
                g_free(text);
            }
            g_object_unref(value);
            (*done)(std::move(json));
        },
        callback);
}

}  // namespace

// The window is handed out only after `create` succeeded. Otherwise its error text is returned and
// the window object is dropped with the `unique_ptr`.
std::expected<std::unique_ptr<WebWindow>, std::string> create_web_window(WebWindowSetup setup) {
    auto window = std::make_unique<GtkWebWindow>(std::move(setup));
    if (auto created = window->create(); !created) return std::unexpected(created.error());
    return window;
}

}  // namespace qav::shell
