#pragma once
// The app protocol (the embedded page) and the bridge protocol (command calls) on WebView2: one
// WebResourceRequested handler answers both, the bridge later, on the window's thread, through the
// request's deferral.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/scheme_setup.hpp"
#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

using shell::SchemeSetup;

class SchemeHandler : public std::enable_shared_from_this<SchemeHandler> {
public:
    // The environment makes the responses.
    SchemeHandler(SchemeSetup setup, Com<ICoreWebView2Environment> environment);

    // Answers one request of either scheme; others are left to the web view.
    HRESULT handle(ICoreWebView2WebResourceRequestedEventArgs* args) const;
    // The request filters of both schemes.
    std::vector<std::wstring> filters() const;

private:
    void serve_asset(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& host,
                     const std::string& path) const;
    void handle_call(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2WebResourceRequest* request,
                     const std::string& path) const;
    void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status, const std::string& type,
                 const std::vector<std::uint8_t>& body, bool bridge) const;

    SchemeSetup setup_;
    std::string app_origin_;
    Com<ICoreWebView2Environment> environment_;
};

// Routes the view's requests of both schemes to the handler.
HRESULT attach_schemes(ICoreWebView2* view, std::shared_ptr<const SchemeHandler> handler);

}  // namespace qav::shell::webview2
