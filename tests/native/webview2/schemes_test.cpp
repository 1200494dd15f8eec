// The app and bridge schemes against stand-ins of the web view's request objects.
#include "shell/webview2/schemes.hpp"

#include <gtest/gtest.h>

#include "webview2/stand_in.hpp"

namespace qav::webview2_test {
namespace {

using shell::webview2::SchemeHandler;

const std::uint8_t index_html[] = {0x1f, 0x22, 0x00, 0xf8, 0xa5, 0x5e, 0x78, 0x7a, 0x90, 0x42, 0x28, 0x11, 0x46, 0x37,
                                   0x80, 0x81, 0x0a, 0x41, 0x38, 0x8d, 0x0b};  // "<!doctype html><title>start</title>"
const std::uint8_t app_js[] = {0x8f, 0x06, 0x80, 0x63, 0x6f, 0x6e, 0x73, 0x6f, 0x6c, 0x65,
                               0x2e, 0x6c, 0x6f, 0x67, 0x28, 0x31, 0x29, 0x03};  // "console.log(1)"
// Assets are looked up by path, and the start page is kept under /index.html.
const shell::Asset assets[] = {{"/index.html", index_html}, {"/assets/app.js", app_js}};
// start_page is the text the app scheme is expected to serve for the root, for a URI with no path,
// and for any deep link naming no file.
const std::string start_page = "<!doctype html><title>start</title>";

class Schemes : public ::testing::Test {
protected:
    // The setup names the app scheme and host, the bridge scheme and host, the asset table, a
    // dispatch callback and the window name main. The callback only records each call and its
    // responder without replying, so each test decides when and with what the bridge answers.
    Schemes() {
        auto [env, held] = make<Environment>();
        // Only the owning reference is kept, and the environment stays alive for as long as the
        // handler that uses it.
        environment_ = held;
        // The handler keeps a pointer to table_. table_ is declared before handler_, so it is
        // built first and destroyed after the handler.
        handler_ = std::make_shared<SchemeHandler>(
            shell::webview2::SchemeSetup{"qav", "app", "qav-ipc", "bridge", &table_,
                                         [this](shell::BridgeCall call, shell::Responder respond) {
                                             calls_.push_back(std::move(call));
                                             responders_.push_back(std::move(respond));
                                         },
                                         "main"},
            environment_);
    }

    // Sends one request through the handler; returns its event arguments.
    RequestArgs* send(std::wstring uri, std::wstring method = L"GET", std::map<std::wstring, std::wstring> headers = {},
                      std::optional<std::string> body = std::nullopt) {
        auto [request, held_request] = make<Request>();
        auto [header_set, held_headers] = make<Headers>();
        header_set->values = std::move(headers);
        request->uri = std::move(uri);
        request->method = std::move(method);
        request->headers = held_headers;
        // A missing body and an empty one both leave body as "", so has_body is what tells them
        // apart.
        request->has_body = body.has_value();
        request->body = body.value_or("");
        auto [args, held_args] = make<RequestArgs>();
        args->request = held_request;
        // The arguments are kept in sent_ because the raw pointer returned below must stay valid
        // while a deferred bridge answer arrives later.
        sent_.push_back(held_args);
        EXPECT_EQ(handler_->handle(args), S_OK);
        return args;
    }

    shell::AssetTable table_{assets};
    Com<ICoreWebView2Environment> environment_;
    std::shared_ptr<SchemeHandler> handler_;
    std::vector<shell::BridgeCall> calls_;
    std::vector<shell::Responder> responders_;
    std::vector<Com<ICoreWebView2WebResourceRequestedEventArgs>> sent_;
};

TEST_F(Schemes, AppSchemeServesAssetsOfTheAppHostOnly) {
    struct Case {
        const wchar_t* uri;
        int status;
        const wchar_t* type;
        std::string body;
    };
    // Every path on the app host that names no file gets the start page, including a bare host. A
    // different host gets 404 with plain text and an empty body.
    const Case cases[] = {
        {L"qav://app/", 200, L"text/html", start_page},
        {L"qav://app/assets/app.js", 200, L"text/javascript", "console.log(1)"},
        {L"qav://app/feed/deep/link?x=1", 200, L"text/html", start_page},  // a path naming no file
        {L"qav://app", 200, L"text/html", start_page},                     // no path at all
        {L"qav://elsewhere/index.html", 404, L"text/plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform_text(c.uri));
        Response* response = send(c.uri)->answer();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status, c.status);
        EXPECT_TRUE(response->header(L"Content-Type").starts_with(c.type)) << platform_text(response->header(L"Content-Type"));
        // Every app answer carries no-store and sends no Access-Control-Allow-Origin.
        EXPECT_EQ(response->header(L"Cache-Control"), L"no-store");
        EXPECT_EQ(response->header(L"Access-Control-Allow-Origin"), L"");
        EXPECT_EQ(response->body, c.body);
    }
    // Requests to the app scheme never reach the bridge's dispatch.
    EXPECT_TRUE(calls_.empty());
}

// Any method other than POST gets 405, yet still carries the app's origin in
// Access-Control-Allow-Origin. OPTIONS gets 204 with the allowed headers and method. None of these
// is dispatched.
TEST_F(Schemes, BridgeRefusesEverythingButPostAndAnswersThePreflight) {
    for (const wchar_t* method : {L"GET", L"PUT", L"DELETE", L"HEAD"}) {
        Response* response = send(L"qav-ipc://bridge/ping", method)->answer();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status, 405);
        EXPECT_EQ(response->header(L"Access-Control-Allow-Origin"), L"qav://app");
    }
    Response* preflight = send(L"qav-ipc://bridge/ping", L"OPTIONS")->answer();
    ASSERT_NE(preflight, nullptr);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->header(L"Access-Control-Allow-Headers"), L"Content-Type, X-Qav-Key, X-Qav-Accept");
    EXPECT_EQ(preflight->header(L"Access-Control-Allow-Methods"), L"POST");
    EXPECT_TRUE(calls_.empty());
}

TEST_F(Schemes, BridgeHandsTheCallOnUnchangedAndAnswersLaterThroughTheDeferral) {
    // The name arrives percent-decoded: %3A becomes a colon and %7C a bar. The Origin header
    // becomes the call's origin. X-Qav-Key is turned from wide text into UTF-8, so é is sent on as
    // two bytes.
    RequestArgs* args = send(L"qav-ipc://bridge/plugin%3Asecure-store%7Cget", L"POST",
                             {{L"Origin", L"qav://app"}, {L"X-Qav-Key", L"k\u00e9y"}}, R"({"key":"session"})");
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].name, "plugin:secure-store|get");
    EXPECT_EQ(calls_[0].origin, "qav://app");
    EXPECT_EQ(calls_[0].key, "k\xc3\xa9y");
    EXPECT_EQ(calls_[0].window, "main");
    EXPECT_EQ(calls_[0].args, shell::Json::parse(R"({"key":"session"})"));
    // Nothing is answered until the command replies.
    EXPECT_EQ(args->answer(), nullptr);
    ASSERT_NE(args->deferral, nullptr);
    EXPECT_EQ(args->deferral->completed, 0);

    // Calling the stored responder is what produces the answer and completes the deferral.
    responders_[0](shell::Json{{"value", "s"}});
    ASSERT_NE(args->answer(), nullptr);
    EXPECT_EQ(args->answer()->status, 200);
    EXPECT_EQ(args->answer()->body, R"({"value":"s"})");
    EXPECT_EQ(args->deferral->completed, 1);
}

TEST_F(Schemes, RepliesBecomeJsonBytesOrAFailureTextWithTheBridgeHeaders) {
    struct Case {
        shell::Reply reply;
        int status;
        const wchar_t* type;
        std::string body;
    };
    // The array is not const because each reply is moved out when it is sent. The Bytes case is
    // built with an explicit length of 3 so the zero byte stays part of the expected body.
    Case cases[] = {
        {shell::Json{{"ok", true}}, 200, L"application/json", R"({"ok":true})"},
        {shell::Bytes{0, 1, 255}, 200, L"application/octet-stream", std::string("\0\1\xff", 3)},
        {shell::fail("The file is gone."), 400, L"text/plain; charset=utf-8", "The file is gone."},
    };
    for (Case& c : cases) {
        RequestArgs* args = send(L"qav-ipc://bridge/cmd", L"POST", {}, "{}");
        // back() answers the request sent just above, since each send adds exactly one responder.
        responders_.back()(std::move(c.reply));
        Response* response = args->answer();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->header(L"Content-Type"), c.type);
        EXPECT_EQ(response->body, c.body);
        EXPECT_EQ(response->header(L"Access-Control-Allow-Origin"), L"qav://app");
        EXPECT_EQ(response->header(L"Access-Control-Allow-Headers"), L"Content-Type, X-Qav-Key, X-Qav-Accept");
        EXPECT_EQ(response->header(L"Access-Control-Allow-Methods"), L"POST");
        EXPECT_EQ(response->header(L"Cache-Control"), L"no-store");
        EXPECT_EQ(args->deferral->completed, 1);
    }
}

// None of these is refused at the scheme. Each still reaches dispatch, with an empty name where
// the name is absent or its escape is bad, an empty key when no X-Qav-Key is sent, and discarded
// args when the body is absent or is not valid JSON.
TEST_F(Schemes, OddBridgeRequestsReachTheDispatchAsTheyAre) {
    send(L"qav-ipc://bridge", L"POST", {}, "{}");      // no command name at all
    send(L"qav-ipc://bridge/cmd", L"POST");            // no body
    send(L"qav-ipc://bridge/cmd", L"POST", {}, "{\"t\":\"\xed\xa0\x80\"}");  // not JSON (a lone surrogate)
    send(L"qav-ipc://bridge/bad%zzname", L"POST", {}, "{}");
    ASSERT_EQ(calls_.size(), 4u);
    EXPECT_EQ(calls_[0].name, "");
    EXPECT_EQ(calls_[0].key, "");
    EXPECT_TRUE(calls_[1].args.is_discarded());
    EXPECT_TRUE(calls_[2].args.is_discarded());
    EXPECT_EQ(calls_[3].name, "");
}

TEST_F(Schemes, AttachedToTheViewForBothSchemesInEveryContext) {
    auto [view, held] = make<WebView>();
    ASSERT_EQ(shell::webview2::attach_schemes(view, handler_), S_OK);
    // The filters are registered in the order app scheme first, then bridge scheme, and both cover
    // every resource context.
    ASSERT_EQ(view->filters.size(), 2u);
    EXPECT_EQ(view->filters[0].first, L"qav://*");
    EXPECT_EQ(view->filters[1].first, L"qav-ipc://*");
    for (const auto& filter : view->filters) EXPECT_EQ(filter.second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    ASSERT_TRUE(view->on_request);

    // Only the URI is set here, yet the registered request handler still serves the start page,
    // just as a direct call to handle would.
    auto [request, held_request] = make<Request>();
    request->uri = L"qav://app/";
    auto [args, held_args] = make<RequestArgs>();
    args->request = held_request;
    EXPECT_EQ(view->on_request->Invoke(view, args), S_OK);
    ASSERT_NE(args->answer(), nullptr);
    EXPECT_EQ(args->answer()->body, start_page);
}

}  // namespace
}  // namespace qav::webview2_test
