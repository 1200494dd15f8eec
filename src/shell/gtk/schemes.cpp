#include "shell/gtk/schemes.hpp"

#include <libsoup/soup.h>

#include "shell/gtk/fast_bytes.hpp"

namespace qav::shell::gtk {
namespace {

struct Schemes {
    SchemeSetup setup;
    std::string app_origin;
};

GInputStream* stream_of(std::vector<std::uint8_t>&& bytes, gsize* length) {
    auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
    *length = owned->size();
    GBytes* gbytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
    g_bytes_unref(gbytes);
    return stream;
}

// Names the byte reply that a failure ends, so the page drops whatever bytes came for it.
constexpr const char* bytes_header = "X-Qav-Bytes";

void finish(WebKitURISchemeRequest* request, int status, const char* type, std::vector<std::uint8_t> body,
            const std::string& allow_origin, std::uint64_t bytes_id = 0) {
    gsize length = 0;
    GInputStream* stream = stream_of(std::move(body), &length);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, type);
    // Setting the headers replaces what set_content_type stored, so the type goes in here too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!allow_origin.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, X-Qav-Key, X-Qav-Accept");
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
        soup_message_headers_append(headers, "Access-Control-Expose-Headers", bytes_header);
    }
    if (bytes_id != 0) soup_message_headers_append(headers, bytes_header, std::to_string(bytes_id).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// An address with nothing after its host ("qav-ipc://bridge", "qav://app") comes with an empty
// path, or none at all: it names nothing.
std::string_view path_of(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    return path ? std::string_view(path) : std::string_view();
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* schemes = static_cast<const Schemes*>(data);
    // Only the app's own host is answered, so the page has exactly one origin and one storage.
    auto url = parse_url(webkit_uri_scheme_request_get_uri(request));
    if (!url || url->host != schemes->setup.app_host) {
        finish(request, 404, "text/plain", {}, {});
        return;
    }
    // A path the table does not hold, this one included, gets the start page.
    ServedAsset asset = schemes->setup.assets->serve(path_of(request));
    finish(request, 200, asset.content_type.c_str(), std::move(asset.body), {});
}

std::string read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (body == nullptr) return {};
    std::string out;
    char buffer[64 * 1024];
    gssize n;
    while ((n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0) out.append(buffer, n);
    g_object_unref(body);
    return out;
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? value : "";
}

// Above this size a byte reply goes through the page-process extension when the page has it.
constexpr std::size_t fast_bytes_above = 64 * 1024;

// A large byte reply goes through the page-process extension when the page has it; a reply made
// in the heap is moved into a memory file for that here. Bytes already in the page's pipe only
// need naming.
std::optional<SentToPage> send_fast(WebKitURISchemeRequest* request, Payload& payload) {
    if (auto* sent = std::get_if<SentToPage>(&payload)) return *sent;
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto send = [view](SharedBytes& shared) -> std::optional<SentToPage> {
        std::uint64_t size = shared.size();
        auto id = gtk::send_bytes_to_page(view, shared);
        return id ? std::optional(SentToPage{*id, size}) : std::nullopt;
    };
    if (auto* shared = std::get_if<SharedBytes>(&payload))
        return shared->size() > fast_bytes_above ? send(*shared) : std::nullopt;
    auto* bytes = std::get_if<Bytes>(&payload);
    if (bytes == nullptr || bytes->size() <= fast_bytes_above) return std::nullopt;
    auto shared = SharedBytes::copy_of(*bytes);
    return shared ? send(*shared) : std::nullopt;
}

// The bytes of a byte reply, to travel in the answer itself.
std::expected<Bytes, std::string> plain_bytes(Payload& payload) {
    if (auto* bytes = std::get_if<Bytes>(&payload)) return std::move(*bytes);
    auto copy = std::get<SharedBytes>(payload).copy();
    if (!copy) return std::unexpected("The reply's data could not be read (" + copy.error().message() + "). Please try again.");
    return std::move(*copy);
}

// piped: the id of the bytes the call sent into the page's pipe, 0 when none.
void reply_to_call(WebKitURISchemeRequest* request, const std::string& origin, bool fast_bytes, std::uint64_t piped,
                   Reply reply) {
    std::optional<SentToPage> sent;
    if (reply && fast_bytes) sent = send_fast(request, *reply);
    if (sent) {
        std::string named = std::to_string(sent->id) + " " + std::to_string(sent->count);
        finish(request, 200, "application/vnd.qav.bytes", {named.begin(), named.end()}, origin);
    } else if (auto* json = reply ? std::get_if<Json>(&*reply) : nullptr) {
        std::string text = json->dump(-1, ' ', false, Json::error_handler_t::replace);
        finish(request, 200, "application/json", {text.begin(), text.end()}, origin);
    } else {
        auto bytes = reply ? plain_bytes(*reply) : std::unexpected(reply.error());
        if (bytes) {
            finish(request, 200, "application/octet-stream", std::move(*bytes), origin);
        } else {
            const std::string& text = bytes.error();
            finish(request, 400, "text/plain; charset=utf-8", {text.begin(), text.end()}, origin, piped);
        }
    }
    g_object_unref(request);
}

void handle_call(WebKitURISchemeRequest* request, gpointer data) {
    const auto* schemes = static_cast<const Schemes*>(data);
    const std::string& origin = schemes->app_origin;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method == nullptr || std::string_view(method) != "POST") {
        finish(request, 405, "text/plain", {}, origin);
        return;
    }
    BridgeCall call;
    std::string_view path = path_of(request);
    auto name = path.empty() ? std::nullopt : percent_decode(path.substr(1));  // no command is named ""
    call.name = name.value_or("");
    call.origin = header(request, "Origin");
    call.key = header(request, "X-Qav-Key");
    call.window = schemes->setup.window_label;
    bool fast_bytes = header(request, "X-Qav-Accept") == "bytes-fd";
    // Left as parsed: a body that is not a JSON object (a title cut inside an emoji leaves a lone
    // surrogate) is reported by the argument parser as unreadable, not as a missing key.
    call.args = Json::parse(read_body(request), nullptr, false);
    // Written and read on the window's thread only: by the pipe's opening, then by the reply.
    auto piped = std::make_shared<std::uint64_t>(0);
    // The request outlives the call: its reference is dropped only with the reply.
    if (fast_bytes)
        call.page_pipe = [request, piped](std::uint64_t size) {
            auto pipe = gtk::open_pipe_to_page(webkit_uri_scheme_request_get_web_view(request), size);
            if (pipe) *piped = pipe->id();
            return pipe;
        };
    g_object_ref(request);
    schemes->setup.dispatch(std::move(call),
                            [request, origin, fast_bytes, piped](Reply reply) {
                                reply_to_call(request, origin, fast_bytes, *piped, std::move(reply));
                            });
}

}  // namespace

void register_schemes(WebKitWebContext* context, const SchemeSetup& setup) {
    auto* schemes = new Schemes{setup, setup.app_scheme + "://" + setup.app_host};  // lives as long as the process
    webkit_web_context_register_uri_scheme(context, setup.app_scheme.c_str(), serve_asset, schemes, nullptr);
    webkit_web_context_register_uri_scheme(context, setup.ipc_scheme.c_str(), handle_call, schemes, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const std::string& scheme : {setup.app_scheme, setup.ipc_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
}

}  // namespace qav::shell::gtk
