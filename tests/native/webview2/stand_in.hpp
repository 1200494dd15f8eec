#pragma once
// What the tests' stand-ins of WebView2 record and answer: just what the backend calls.
#include <map>
#include <string>
#include <vector>

#include <shlwapi.h>

#include "platform/windows/wide.hpp"
#include "webview2/refusing.hpp"

namespace qav::webview2_test {

using shell::webview2::Com;
using shell::webview2::co_copy;

// Holds a new stand-in and a typed pointer to it.
template <typename T, typename... Args>
std::pair<T*, Com<typename T::Interface>> make(Args&&... args) {
    // Both returned values point at this one object: the raw pointer reaches fields that the
    // interface does not expose.
    T* object = new T(std::forward<Args>(args)...);
    return {object, Com<typename T::Interface>(object)};
}

inline std::string platform_text(std::wstring_view text) { return platform::narrow_lossy(text); }

// Reads until Read fails, returns zero bytes, or the stream is null. A null stream yields "", and
// a 5000-byte stream is read as 4096 bytes and then 904, after which a read of 0 ends the loop.
inline std::string read_stream(IStream* stream) {
    std::string out;
    char buffer[4096];
    ULONG n = 0;
    while (stream && SUCCEEDED(stream->Read(buffer, sizeof buffer, &n)) && n > 0) out.append(buffer, n);
    return out;
}

struct Headers : RefusingHttpRequestHeaders {
    using Interface = ICoreWebView2HttpRequestHeaders;
    std::map<std::wstring, std::wstring> values;
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        // The std::map lookup is exact and case-sensitive, so a header stored as "Range" is not
        // found by asking for "range".
        auto found = values.find(name);
        // A missing header is an error result rather than an empty string, so the backend's
        // handling of a failed GetHeader is what gets exercised.
        if (found == values.end()) return E_INVALIDARG;
        return co_copy(found->second, value);
    }
};

struct Request : RefusingWebResourceRequest {
    using Interface = ICoreWebView2WebResourceRequest;
    // method starts as GET, so a test sets it only for other verbs.
    std::wstring uri, method = L"GET";
    Com<ICoreWebView2HttpRequestHeaders> headers;
    std::string body;
    // Separate from body so that "no content" (a null stream) and "empty content" (a stream of
    // zero bytes) can both be set up.
    bool has_body = false;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return co_copy(uri, out); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return co_copy(method, out); }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
        *out = headers.get();
        // With no headers set, the call still succeeds and gives null, and AddRef is skipped.
        if (*out) (*out)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
        *out = has_body ? ::SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())) : nullptr;
        return S_OK;
    }
};

struct Response : RefusingWebResourceResponse {
    using Interface = ICoreWebView2WebResourceResponse;
    int status = 0;
    std::wstring reason, headers;
    std::string body;
    // One header's value from the headers text, "" when absent.
    std::wstring header(std::wstring_view name) const {
        std::wstring prefix = std::wstring(name) + L": ";
        for (std::size_t at = 0; at < headers.size();) {
            std::size_t end = headers.find(L"\r\n", at);
            if (end == std::wstring::npos) end = headers.size();
            std::wstring_view line(headers.data() + at, end - at);
            if (line.starts_with(prefix)) return std::wstring(line.substr(prefix.size()));
            // Skipping the two characters of CRLF moves past the last line, which has no CRLF of
            // its own, so at ends beyond the size and the loop stops.
            at = end + 2;
        }
        return L"";
    }
};

struct Environment : RefusingEnvironment {
    using Interface = ICoreWebView2Environment;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** out) override {
        auto* response = new Response();
        response->status = status;
        // Null reason or headers become empty text, and a null content stream becomes an empty
        // body through read_stream.
        response->reason = reason ? reason : L"";
        response->headers = headers ? headers : L"";
        response->body = read_stream(content);
        *out = response;
        return S_OK;
    }
};

struct Deferral : RefusingDeferral {
    using Interface = ICoreWebView2Deferral;
    // Counts the calls to Complete, so a test can tell a deferral completed once from one
    // completed twice or not at all.
    int completed = 0;
    HRESULT STDMETHODCALLTYPE Complete() override {
        ++completed;
        return S_OK;
    }
};

// A new deferral for event arguments that keep it (and a typed pointer to it) to look at later.
inline HRESULT give_deferral(Deferral*& typed, Com<ICoreWebView2Deferral>& held, ICoreWebView2Deferral** out) {
    // Each call makes a new Deferral and overwrites typed and held, so after two calls only the
    // second can be inspected.
    auto [object, com] = make<Deferral>();
    typed = object;
    held = com;
    *out = com.get();
    // The AddRef gives the caller a reference of its own, apart from the one kept in held.
    com->AddRef();
    return S_OK;
}

struct RequestArgs : RefusingWebResourceRequestedEventArgs {
    using Interface = ICoreWebView2WebResourceRequestedEventArgs;
    Com<ICoreWebView2WebResourceRequest> request;
    Com<ICoreWebView2WebResourceResponse> response;
    // Stays null until the backend calls GetDeferral, which lets a test tell whether a deferral
    // was asked for.
    Deferral* deferral = nullptr;  // set once asked for
    Com<ICoreWebView2Deferral> held_deferral;
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        *out = request.get();
        // The dereference requires request to be set before the backend handles these arguments.
        request->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        response = Com<ICoreWebView2WebResourceResponse>::share(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override { return give_deferral(deferral, held_deferral, out); }
    Response* answer() const { return static_cast<Response*>(response.get()); }
};

struct NavigationArgs : RefusingNavigationStartingEventArgs {
    using Interface = ICoreWebView2NavigationStartingEventArgs;
    std::wstring uri;
    BOOL cancelled = FALSE;
    explicit NavigationArgs(std::wstring u) : uri(std::move(u)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return co_copy(uri, out); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        // Keeps only the last value given, so cancelling and then uncancelling leaves FALSE.
        cancelled = value;
        return S_OK;
    }
};

struct NewWindowArgs : RefusingNewWindowRequestedEventArgs {
    using Interface = ICoreWebView2NewWindowRequestedEventArgs;
    BOOL handled = FALSE;
    bool window_given = false;
    // The URI is fixed, since what is tested is whether the request is handled and not where it
    // points.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return co_copy(L"https://example.invalid/", out); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value;
        return S_OK;
    }
    // The window pointer is ignored, and only the fact of the call is kept.
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
        window_given = true;
        return S_OK;
    }
};

struct DialogArgs : RefusingScriptDialogOpeningEventArgs {
    using Interface = ICoreWebView2ScriptDialogOpeningEventArgs;
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
    std::wstring message;
    bool accepted = false;
    Deferral* deferral = nullptr;
    Com<ICoreWebView2Deferral> held_deferral;
    DialogArgs(COREWEBVIEW2_SCRIPT_DIALOG_KIND k, std::wstring m) : kind(k), message(std::move(m)) {}
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* out) override {
        *out = kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* out) override { return co_copy(message, out); }
    HRESULT STDMETHODCALLTYPE Accept() override {
        // Only the fact of acceptance is kept, and no reply text is stored.
        accepted = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override { return give_deferral(deferral, held_deferral, out); }
};

// The web view: records filters, scripts and DevTools calls, and keeps the handlers it is given.
struct WebView : RefusingWebView {
    using Interface = ICoreWebView2;
    // Kept in the order the filters were added, along with the context each one was given.
    std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
    std::vector<std::wstring> document_scripts, executed;
    Com<ICoreWebView2WebResourceRequestedEventHandler> on_request;
    // Registration tokens are ignored here and in every other add_ method, so no handler can be
    // removed.
    std::vector<Com<ICoreWebView2NavigationStartingEventHandler>> on_navigation;  // top frame, then frames
    Com<ICoreWebView2NewWindowRequestedEventHandler> on_new_window;
    Com<ICoreWebView2ScriptDialogOpeningEventHandler> on_dialog;
    std::wstring devtools_method, devtools_params;
    std::wstring devtools_answer = L"{}";
    HRESULT devtools_status = S_OK;

    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        filters.emplace_back(uri, context);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken*) override {
        on_request = Com<ICoreWebView2WebResourceRequestedEventHandler>::share(handler);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken*) override {
        on_navigation.push_back(Com<ICoreWebView2NavigationStartingEventHandler>::share(handler));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken* token) override {
        // Frame handlers go into the same list as the top-frame handler, in the order they were
        // registered.
        return add_NavigationStarting(handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken*) override {
        on_new_window = Com<ICoreWebView2NewWindowRequestedEventHandler>::share(handler);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                      EventRegistrationToken*) override {
        on_dialog = Com<ICoreWebView2ScriptDialogOpeningEventHandler>::share(handler);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        // The completion handler is never invoked, so the backend must not wait on it.
        document_scripts.emplace_back(script);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) override {
        executed.emplace_back(script);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR params,
                                                         ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* done) override {
        // Only the last call's method and params are kept.
        devtools_method = method;
        devtools_params = params;
        // done is called synchronously, before this method returns, with the status and JSON a
        // test set beforehand. Because of this the backend's completion code runs within its own
        // call, and done must not be null.
        done->Invoke(devtools_status, devtools_answer.c_str());
        return S_OK;
    }
};

}  // namespace qav::webview2_test
