// The WebView2 window: one top-level window holding one web view (from the installed Evergreen
// runtime) that shows the app protocol's start page and talks to the bridge.
#include "shell/window.hpp"  // first: the shell's networking headers must precede windows.h

#include <shlobj.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"
#include "shell/webview2/channel_sink.hpp"
#include "shell/webview2/context_menu.hpp"
#include "shell/webview2/evaluate.hpp"
#include "shell/webview2/evergreen.hpp"
#include "shell/webview2/frame.hpp"
#include "shell/webview2/main_thread.hpp"
#include "shell/webview2/options.hpp"
#include "shell/webview2/policy.hpp"
#include "shell/webview2/schemes.hpp"
#include "shell/webview2/script_dialogs.hpp"
#include "shell/windows/dialogs.hpp"

namespace qav::shell {
namespace {

using namespace webview2;

// Where a user without the runtime gets it.
constexpr const char* runtime_download_page = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Joins the step that failed with the system's message for the HRESULT, as in "COM could not be
// set up: " followed by that message.
std::string describe(const char* what, HRESULT result) {
    return std::string(what) + ": " + platform::os_error(static_cast<int>(result)).message;
}

// %LOCALAPPDATA%\{identifier}\webview: the web view's profile, kept across restarts.
std::wstring user_data_folder(const std::string& identifier) {
    // If the known folder cannot be found, base stays empty and the result is the relative path
    // identifier\webview. CoTaskMemFree accepts null, so the free below is correct on both paths.
    PWSTR local = nullptr;
    std::filesystem::path base;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) base = local;
    ::CoTaskMemFree(local);
    return (base / platform::widen(identifier) / L"webview").wstring();
}

// Runs the message loop until `done` is set or the thread is told to quit.
void pump_until(const bool& done) {
    MSG message;
    // done is checked before each wait, so it must be set by something dispatched from this loop.
    // WM_QUIT or a GetMessageW error also ends the loop, leaving done false.
    while (!done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Tells the user that the runtime is missing and where to get it; waits until the box is closed.
void tell_runtime_missing(DialogService& dialogs) {
    // The callback sets closed, and pump_until keeps the box's messages flowing until it does.
    // This must work before any window of the shell exists.
    bool closed = false;
    dialogs.message("QAV",
                    "QAV needs the Microsoft Edge WebView2 Runtime, which cannot be found on this computer.\n\n"
                    "Download the Evergreen Runtime from " + std::string(runtime_download_page) +
                        ", install it, then start QAV again.",
                    [&closed](bool) { closed = true; });
    pump_until(closed);
}

class WebView2Window final : public WebWindow {
public:
    explicit WebView2Window(WebWindowSetup setup) : setup_(std::move(setup)) {}

    std::expected<void, std::string> create();
    // Runs until WM_QUIT or a GetMessageW error. Work given to post arrives through this same
    // loop.
    void run() override {
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    void post(Work work) override { post_to_main(std::move(work)); }
    std::shared_ptr<ChannelSink> channels() override { return channels_; }
    std::shared_ptr<DialogService> dialogs() override { return dialogs_; }
    void load_start_page() override {
        // The start page is the root of the app origin, the only host serve_asset answers.
        view_->Navigate(platform::widen(setup_.app_scheme + "://" + setup_.app_host + "/").c_str());
    }
    void evaluate(std::string body, std::function<void(std::expected<Json, std::string>)> done) override {
        webview2::evaluate(view_.get(), body, std::move(done));
    }

private:
    std::expected<void, std::string> start();
    std::expected<Com<ICoreWebView2Environment>, std::string> make_environment(const std::filesystem::path& runtime);
    std::expected<void, std::string> make_view(ICoreWebView2Environment* environment);
    HRESULT configure(ICoreWebView2Environment* environment);

    WebWindowSetup setup_;
    std::unique_ptr<Frame> frame_;
    Com<ICoreWebView2Controller> controller_;
    Com<ICoreWebView2> view_;
    std::shared_ptr<ChannelSink> channels_;
    std::shared_ptr<DialogService> dialogs_;
    bool runtime_missing_ = false;  // already told to the user
};

std::expected<Com<ICoreWebView2Environment>, std::string> WebView2Window::make_environment(
    const std::filesystem::path& runtime) {
    std::wstring arguments;
    // Test builds: the web view's own driver attaches through the DevTools port.
    if (setup_.automation) {
        // QAV_TEST_DEBUG_PORT picks the DevTools port; when it is unset or empty, 9222 is used.
        const char* port = std::getenv("QAV_TEST_DEBUG_PORT");
        arguments = L"--remote-debugging-port=" + platform::widen(port && *port ? port : "9222");
    }
    std::string app_origin = setup_.app_scheme + "://" + setup_.app_host;
    // The app scheme allows no cross-origin fetches. The bridge scheme allows only the app origin,
    // so the page's bridge calls pass the origin check.
    auto options = make_options(arguments, {{platform::widen(setup_.app_scheme), {}},
                                            {platform::widen(setup_.ipc_scheme), {platform::widen(app_origin)}}});
    using Created = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                            ICoreWebView2Environment*>;
    // The completion callback writes these locals, and they are read after pump_until returns. The
    // callback has to run while this loop pumps, before the locals go out of scope.
    bool done = false;
    HRESULT status = E_FAIL;
    Com<ICoreWebView2Environment> environment;
    HRESULT started = create_environment(runtime, user_data_folder(setup_.identifier), options.get(),
                                         Created::make([&](HRESULT result, ICoreWebView2Environment* made) {
                                             status = result;
                                             environment = Com<ICoreWebView2Environment>::share(made);
                                             done = true;
                                             return S_OK;
                                         }).get());
    // If the start call itself fails, the callback is never waited for.
    if (FAILED(started)) return std::unexpected(describe("the WebView2 runtime could not be started", started));
    pump_until(done);
    // A success code that delivers no environment still counts as a failure.
    if (FAILED(status) || !environment)
        return std::unexpected(describe("the WebView2 environment could not be created", status));
    return environment;
}

std::expected<void, std::string> WebView2Window::make_view(ICoreWebView2Environment* environment) {
    using Created = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                            ICoreWebView2Controller*>;
    bool done = false;
    HRESULT status = E_FAIL;
    // Same pattern as make_environment: controller_ is set from the callback, which runs inside
    // pump_until.
    HRESULT started = environment->CreateCoreWebView2Controller(
        frame_->hwnd(), Created::make([&](HRESULT result, ICoreWebView2Controller* made) {
                            status = result;
                            controller_ = Com<ICoreWebView2Controller>::share(made);
                            done = true;
                            return S_OK;
                        }).get());
    // When the start call fails, its own result is reported; otherwise status would stay E_FAIL.
    if (SUCCEEDED(started)) pump_until(done);
    else status = started;
    if (FAILED(status) || !controller_) return std::unexpected(describe("the web view could not be created", status));
    // The call's result is not checked here; a null view_ is caught on the next line.
    controller_->get_CoreWebView2(view_.put());
    if (!view_) return std::unexpected(std::string("the web view could not be created"));
    if (HRESULT result = configure(environment); FAILED(result))
        return std::unexpected(describe("the web view could not be set up", result));
    return {};
}

HRESULT WebView2Window::configure(ICoreWebView2Environment* environment) {
    // Opaque black (alpha 255) shows before the page paints. When the Controller2 interface is not
    // offered, this step is skipped.
    if (auto controller2 = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
        controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0, 0, 0});
    RECT client;
    ::GetClientRect(frame_->hwnd(), &client);
    // The bounds start at the frame's client area; later sizes come from the frame's resized
    // callback.
    controller_->put_Bounds(client);

    Com<ICoreWebView2Settings> settings;
    view_->get_Settings(settings.put());
    if (settings) {
        // DevTools and browser accelerator keys are enabled only in automation builds.
        settings->put_AreDevToolsEnabled(setup_.automation);
        settings->put_IsStatusBarEnabled(FALSE);
        // The built-in dialogs are off, so every script dialog goes through the
        // ScriptDialogOpening handler from attach_script_dialogs.
        settings->put_AreDefaultScriptDialogsEnabled(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
        // No reload (F5, Ctrl+R), print or find of the browser's own: the page is the application.
        if (auto three = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
            three->put_AreBrowserAcceleratorKeysEnabled(setup_.automation);
        // Turned off so a swipe cannot move back or forward through history; skipped when
        // Settings6 is not offered.
        if (auto six = settings.as<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) six->put_IsSwipeNavigationEnabled(FALSE);
    }
    AppOrigin app{setup_.app_scheme, setup_.app_host};
    // Each init script is wrapped to run only in the app's top frame, and the first failure stops
    // configuration.
    for (const std::string& source : setup_.init_scripts)
        if (HRESULT added = view_->AddScriptToExecuteOnDocumentCreated(top_frame_script(source, app).c_str(), nullptr);
            FAILED(added))
            return added;
    // Created as a shared_ptr because handle_call takes shared_from_this when it defers an answer.
    auto handler = std::make_shared<const SchemeHandler>(
        SchemeSetup{setup_.app_scheme, setup_.app_host, setup_.ipc_scheme, setup_.ipc_host, setup_.assets,
                    setup_.dispatch, setup_.window.label},
        Com<ICoreWebView2Environment>::share(environment));
    // Each step runs only if the one before succeeded. The first failure is returned to make_view,
    // which turns it into the error text.
    HRESULT result = attach_schemes(view_.get(), handler);
    if (SUCCEEDED(result)) result = attach_policy(view_.get(), app);
    if (SUCCEEDED(result)) result = attach_script_dialogs(view_.get(), dialogs_);
    if (SUCCEEDED(result)) result = attach_context_menu(view_.get(), settings.get(), setup_.automation);
    return result;
}

// Order matters. COM comes first, then a dialog service with no owner window so that the
// missing-runtime box can be shown, then the runtime search and the frame. Next come a dialog
// service owned by the frame, the environment and the view, and only then show and focus. Any
// failure returns its text, and create decides whether to show it.
std::expected<void, std::string> WebView2Window::start() {
    // WebView2 and the common item dialogs need a single-threaded apartment on the window's thread.
    if (HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(result))
        return std::unexpected(describe("COM could not be set up", result));
    // A service supplied by the setup is kept throughout; otherwise an owner-less one serves until
    // the frame exists.
    dialogs_ = setup_.dialogs ? setup_.dialogs : windows::make_dialog_service(nullptr);
    auto runtime = find_runtime();
    if (!runtime) {
        // Set so create does not show a second box after this one.
        runtime_missing_ = true;
        tell_runtime_missing(*dialogs_);
        return std::unexpected(runtime.error());
    }
    // The callbacks check controller_ because the frame can report a size, focus or move before
    // the view exists.
    auto frame = Frame::create(setup_.window, {.resized = [this](RECT client) {
                                                   if (controller_) controller_->put_Bounds(client);
                                               },
                                               .focused = [this] {
                                                   if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                                               },
                                               .moved = [this] {
                                                   if (controller_) controller_->NotifyParentWindowPositionChanged();
                                               }});
    if (!frame) return std::unexpected(frame.error());
    frame_ = std::move(*frame);
    // Replaces the owner-less service so later boxes belong to the window.
    if (!setup_.dialogs) dialogs_ = windows::make_dialog_service(frame_->hwnd());
    auto environment = make_environment(*runtime);
    if (!environment) return std::unexpected(environment.error());
    if (auto made = make_view(environment->get()); !made) return made;
    channels_ = make_channel_sink(view_);
    // The frame is shown only once the view is ready, so the window never appears without its web
    // view.
    frame_->show();
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return {};
}

// A GUI program's standard error reaches nobody: what stopped the window is also shown.
std::expected<void, std::string> WebView2Window::create() {
    auto started = start();
    // A failure before dialogs_ exists, such as in COM setup, shows nothing, and a missing runtime
    // has already been told to the user. Any other failure is shown and waited on before
    // returning.
    if (!started && dialogs_ && !runtime_missing_) {
        bool closed = false;
        dialogs_->message("QAV", "QAV could not open its window: " + started.error() + ".", [&closed](bool) { closed = true; });
        pump_until(closed);
    }
    return started;
}

}  // namespace

// The window is returned only after every step of create has succeeded. On failure the window is
// destroyed and only the error text is returned.
std::expected<std::unique_ptr<WebWindow>, std::string> create_web_window(WebWindowSetup setup) {
    auto window = std::make_unique<WebView2Window>(std::move(setup));
    if (auto created = window->create(); !created) return std::unexpected(created.error());
    return window;
}

}  // namespace qav::shell
