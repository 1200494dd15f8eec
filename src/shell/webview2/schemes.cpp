/*
 * Answers the web view's requests for the app scheme and the bridge scheme from one handler.
 * handle parses the URI and routes app-scheme requests to serve_asset, which answers at once from
 * the asset store. Bridge requests go to handle_call, which builds a BridgeCall from the method,
 * path, headers and body, takes a deferral and hands the call to the dispatch. The reply callback
 * later turns the Reply into a status, type and body and completes the deferral. Every answer
 * passes through respond, which builds the response through the environment and adds CORS headers
 * naming the app origin only for bridge answers.
 */
#include "shell/webview2/schemes.hpp"

#include <shlwapi.h>

#include "platform/windows/wide.hpp"
#include "shell/url.hpp"

namespace qav::shell::webview2 {
namespace {

// Null headers, an absent header and a failed read all give an empty string, so a missing Origin
// or key reaches the call as empty text.
std::string header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name) {
    CoString value;
    if (headers == nullptr || FAILED(headers->GetHeader(name, value.put()))) return {};
    return platform::narrow_lossy(value.view());
}

std::string read_all(IStream* stream) {
    std::string out;
    if (stream == nullptr) return out;
    // Reads 64 KiB at a time until a read fails or returns zero bytes. An error partway through
    // keeps what was read so far.
    char buffer[64 * 1024];
    ULONG n = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &n)) && n > 0) out.append(buffer, n);
    return out;
}

std::wstring response_headers(const std::string& type, const std::string& allow_origin) {
    // no-store keeps the web view from storing any answer, so assets and replies are fetched again
    // on each request.
    std::string text = "Content-Type: " + type + "\r\nCache-Control: no-store";
    // The page at the app origin calls the bridge scheme, which is another origin, with POST and
    // custom headers. Both the preflight and the real answer therefore need these headers, and
    // they appear only on bridge answers.
    if (!allow_origin.empty())
        text += "\r\nAccess-Control-Allow-Origin: " + allow_origin +
                "\r\nAccess-Control-Allow-Headers: Content-Type, X-Qav-Key, X-Qav-Accept"
                "\r\nAccess-Control-Allow-Methods: POST";
    return platform::widen(text);
}

struct Answer {
    int status;
    std::string type;
    std::vector<std::uint8_t> body;
};

// A command's reply as the page's bridge script reads it: JSON, raw bytes, or a failure text.
Answer answer_of(Reply reply) {
    // A value becomes 200 and an error becomes 400. A SharedBytes whose copy fails, or any
    // alternative other than the three handled, is turned into a failure and goes down the 400
    // path.
    if (reply) {
        if (auto* json = std::get_if<Json>(&*reply)) {
            // Compact output without ASCII escaping; invalid UTF-8 in strings is replaced instead
            // of throwing.
            std::string text = json->dump(-1, ' ', false, Json::error_handler_t::replace);
            return {200, "application/json", {text.begin(), text.end()}};
        }
        if (auto* bytes = std::get_if<Bytes>(&*reply)) return {200, "application/octet-stream", std::move(*bytes)};
        if (auto* shared = std::get_if<SharedBytes>(&*reply)) {
            if (auto copy = shared->copy()) return {200, "application/octet-stream", std::move(*copy)};
            reply = fail("The reply's data could not be read. Please try again.");
        } else {
            reply = fail("The reply's data could not be handed to the page. Please try again.");
        }
    }
    // Reached for a failure reply, including one substituted above; its text goes to the page as
    // UTF-8 plain text.
    const std::string& text = reply.error();
    return {400, "text/plain; charset=utf-8", {text.begin(), text.end()}};
}

}  // namespace

// app_origin_ is built from setup_ after setup_ has been moved in, which works only because setup_
// is declared before app_origin_.
SchemeHandler::SchemeHandler(SchemeSetup setup, Com<ICoreWebView2Environment> environment)
    : setup_(std::move(setup)), app_origin_(setup_.app_scheme + "://" + setup_.app_host),
      environment_(std::move(environment)) {}

HRESULT SchemeHandler::handle(ICoreWebView2WebResourceRequestedEventArgs* args) const {
    Com<ICoreWebView2WebResourceRequest> request;
    CoString uri;
    // Requests that cannot be read or parsed get no response here and are left to the web view.
    if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(uri.put()))) return S_OK;
    auto url = parse_url(platform::narrow_lossy(uri.view()));
    if (!url) return S_OK;
    // Schemes are compared exactly; a request of any other scheme returns without a response.
    if (url->scheme == setup_.app_scheme) serve_asset(args, url->host, url->path);
    else if (url->scheme == setup_.ipc_scheme) handle_call(args, request.get(), url->path);
    return S_OK;
}

// Only the app's own host is answered, so the page has exactly one origin and one storage.
void SchemeHandler::serve_asset(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& host,
                                const std::string& path) const {
    // Any other host gets an empty 404, so no second origin of the app scheme can load assets.
    if (host != setup_.app_host) return respond(args, 404, "text/plain", {}, false);
    ServedAsset asset = setup_.assets->serve(path.empty() ? "/" : path);
    respond(args, 200, asset.content_type, asset.body, false);
}

void SchemeHandler::handle_call(ICoreWebView2WebResourceRequestedEventArgs* args,
                                ICoreWebView2WebResourceRequest* request, const std::string& path) const {
    CoString method;
    // A failed method read leaves the method empty, which then gets the 405 below.
    request->get_Method(method.put());
    // The page's bridge sends custom headers, so the web view asks first; the question carries no call.
    if (method.view() == L"OPTIONS") return respond(args, 204, "text/plain", {}, true);
    if (method.view() != L"POST") return respond(args, 405, "text/plain", {}, true);

    Com<ICoreWebView2HttpRequestHeaders> headers;
    request->get_Headers(headers.put());
    Com<IStream> content;
    request->get_Content(content.put());
    BridgeCall call;
    // A path without its leading "/" (or none at all) names no command; the dispatch says so.
    call.name = percent_decode(path.empty() ? path : std::string_view(path).substr(1)).value_or("");
    call.origin = header(headers.get(), L"Origin");
    call.key = header(headers.get(), L"X-Qav-Key");
    call.window = setup_.window_label;
    // Left as parsed: a body that is not a JSON object is reported by the argument parser.
    call.args = Json::parse(read_all(content.get()), nullptr, false);

    Com<ICoreWebView2Deferral> deferral;
    // Without a deferral the answer could not wait for the dispatch, so a 500 is sent at once.
    if (FAILED(args->GetDeferral(deferral.put()))) return respond(args, 500, "text/plain", {}, true);
    // The lambda keeps the handler, the event args and the deferral alive until the reply arrives,
    // which may be after handle has returned. shared_from_this requires the handler to be owned by
    // a shared_ptr, as it is when created in configure.
    setup_.dispatch(std::move(call), [self = shared_from_this(), held = Com<ICoreWebView2WebResourceRequestedEventArgs>::share(args),
                                      deferral](Reply reply) {
        Answer answer = answer_of(std::move(reply));
        self->respond(held.get(), answer.status, answer.type, answer.body, true);
        // Complete comes after the response is set, so the web view reads the finished answer.
        deferral->Complete();
    });
}

void SchemeHandler::respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status, const std::string& type,
                            const std::vector<std::uint8_t>& body, bool bridge) const {
    // SHCreateMemStream copies the bytes, so body need not outlive this call.
    Com<IStream> stream(::SHCreateMemStream(body.data(), static_cast<UINT>(body.size())));
    Com<ICoreWebView2WebResourceResponse> response;
    // The reason phrases cover the statuses this file sends; any other status, such as 500, reads
    // Error.
    const wchar_t* reason = status == 200 ? L"OK" : status == 204 ? L"No Content" : status == 400 ? L"Bad Request"
                          : status == 404 ? L"Not Found" : status == 405 ? L"Method Not Allowed" : L"Error";
    auto headers = response_headers(type, bridge ? app_origin_ : std::string());
    if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(), response.put())))
        args->put_Response(response.get());
}

std::vector<std::wstring> SchemeHandler::filters() const {
    return {platform::widen(setup_.app_scheme + "://*"), platform::widen(setup_.ipc_scheme + "://*")};
}

HRESULT attach_schemes(ICoreWebView2* view, std::shared_ptr<const SchemeHandler> handler) {
    // Filters are added before the event handler. The first failing filter stops the loop, and its
    // error is returned without registering the handler.
    for (const auto& filter : handler->filters())
        if (HRESULT result = view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
            FAILED(result))
            return result;
    EventRegistrationToken token;
    return view->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>::make(
            [handler](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return handler->handle(args); })
            .get(),
        &token);
}

}  // namespace qav::shell::webview2
