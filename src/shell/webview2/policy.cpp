/*
 * Keeps the web view inside the app. Navigations of the top frame and of inner frames are
 * cancelled unless they go to the app's scheme and host with no port, or to an empty document.
 * New-window requests are marked handled so that no window opens. Init scripts are wrapped to run
 * only in the app's top frame. attach_policy registers one navigation handler on both navigation
 * events and a separate new-window handler, and each lambda copies the AppOrigin so it outlives
 * the caller's.
 */
#include "shell/webview2/policy.hpp"

#include "platform/windows/wide.hpp"
#include "shell/url.hpp"

namespace qav::shell::webview2 {
namespace {

// The text as a JavaScript string literal.
std::string quoted(std::string_view text) {
    // Only the quote and the backslash are escaped. Example: ab'c becomes 'ab\'c'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

using NavigationHandler = Handler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
                                  ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowHandler = Handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
                                 ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;

}  // namespace

bool allowed_navigation(std::string_view uri, const AppOrigin& app) {
    // These are matched as exact strings, so any other about: URI goes to the origin check and is
    // refused there.
    if (uri == "about:blank" || uri == "about:srcdoc") return true;
    auto origin = origin_of(uri);
    // Scheme and host must match exactly and no explicit port may be present. A URI that origin_of
    // cannot parse is refused.
    return origin && origin->scheme == app.scheme && origin->host == app.host && origin->port.empty();
}

std::wstring top_frame_script(std::string_view source, const AppOrigin& app) {
    std::string guard = "if (window === window.top && location.origin === " + quoted(app.scheme + "://" + app.host) +
                        ") {\n";
    return platform::widen(guard + std::string(source) + "\n}");
}

HRESULT check_navigation(ICoreWebView2NavigationStartingEventArgs* args, const AppOrigin& app) {
    CoString uri;
    // A URI that cannot be read is cancelled too, so a failure refuses the navigation rather than
    // allowing it.
    if (FAILED(args->get_Uri(uri.put())) || !allowed_navigation(platform::narrow_lossy(uri.view()), app))
        return args->put_Cancel(TRUE);
    return S_OK;
}

// Handled without a window given: the web view opens none. Links meant for the outside already go to
// the system through the opener's page script.
HRESULT refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); }

HRESULT attach_policy(ICoreWebView2* view, const AppOrigin& app) {
    EventRegistrationToken token;
    auto navigation = NavigationHandler::make(
        [app](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return check_navigation(args, app); });
    // The same handler object serves top-frame and inner-frame navigations, so both follow one
    // rule. Each registration runs only if the one before it succeeded, and the first failure is
    // returned.
    HRESULT result = view->add_NavigationStarting(navigation.get(), &token);
    if (SUCCEEDED(result)) result = view->add_FrameNavigationStarting(navigation.get(), &token);
    if (SUCCEEDED(result))
        result = view->add_NewWindowRequested(
            NewWindowHandler::make([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                return refuse_new_window(args);
            }).get(),
            &token);
    return result;
}

}  // namespace qav::shell::webview2
