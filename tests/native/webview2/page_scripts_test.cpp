// What the backend runs in the page: channel messages in batches, and scripts whose promise it awaits.
#include <gtest/gtest.h>

#include <thread>

#include "shell/webview2/channel_sink.hpp"
#include "shell/webview2/evaluate.hpp"
#include "webview2/main_thread_window.hpp"
#include "webview2/stand_in.hpp"

namespace qav::webview2_test {
namespace {

using shell::webview2::evaluate;

// Three messages and the end of stream 7 are sent from a worker thread. They arrive as one script,
// each message as [stream, index, payload], and the end as [7,3,null,true].
TEST(ChannelSink, MessagesFromAnyThreadReachThePageInOrderAsOneScriptPerBatch) {
    attach_message_window();
    auto [view, held] = make<WebView>();
    auto sink = shell::webview2::make_channel_sink(held);
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) sink->deliver(7, i, "{\"sent\":" + std::to_string(i) + "}");
        sink->end(7, 3);
    });
    worker.join();
    // The script runs through work posted to the main thread, so messages are pumped until the
    // view has executed something.
    ASSERT_TRUE(pump_until([&] { return !view->executed.empty(); }));
    ASSERT_EQ(view->executed.size(), 1u);
    EXPECT_EQ(platform_text(view->executed[0]),
              R"(window.__QAV__&&window.__QAV__.deliver([[7,0,{"sent":0}],[7,1,{"sent":1}],[7,2,{"sent":2}],[7,3,null,true]]);)");

    // Soon after a batch the next waits for the interval, then comes whole; a flush hands it at once.
    sink->deliver(8, 0, "1");
    sink->deliver(8, 1, "2");
    // The batch sent soon after the first arrives only after the interval, with both messages in
    // one script.
    ASSERT_TRUE(pump_until([&] { return view->executed.size() == 2; }));
    EXPECT_EQ(platform_text(view->executed[1]), "window.__QAV__&&window.__QAV__.deliver([[8,0,1],[8,1,2]]);");
    sink->deliver(9, 0, "3");
    // flush runs the waiting batch at once, so the count is 3 right after without pumping.
    sink->flush();
    ASSERT_EQ(view->executed.size(), 3u);
    EXPECT_EQ(platform_text(view->executed[2]), "window.__QAV__&&window.__QAV__.deliver([[9,0,3]]);");
    sink->flush();  // nothing waits: no empty script
    EXPECT_EQ(view->executed.size(), 3u);
}

// evaluate wraps the body in an async arrow function and sends Runtime.evaluate with awaitPromise
// and returnByValue, so result.value of the answer becomes the Json.
TEST(Evaluate, AwaitsThePromiseThroughTheDevToolsProtocol) {
    auto [view, held] = make<WebView>();
    view->devtools_answer = LR"({"result":{"type":"object","value":{"title":"QAV","n":2}}})";
    // This WebView answers before evaluate returns, which the ASSERT_TRUE(got) right after the
    // call relies on.
    std::optional<std::expected<shell::Json, std::string>> got;
    evaluate(view, "await new Promise(r => setTimeout(r, 1));\nreturn {title: document.title, n: 2};",
             [&](std::expected<shell::Json, std::string> result) { got = std::move(result); });
    EXPECT_EQ(view->devtools_method, L"Runtime.evaluate");
    auto params = shell::Json::parse(platform_text(view->devtools_params));
    EXPECT_EQ(params["expression"],
              "(async () => {\nawait new Promise(r => setTimeout(r, 1));\nreturn {title: document.title, n: 2};\n})()");
    EXPECT_EQ(params["awaitPromise"], true);
    EXPECT_EQ(params["returnByValue"], true);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, shell::Json::parse(R"({"title":"QAV","n":2})"));
}

TEST(Evaluate, ReportsExceptionsAndFailures) {
    struct Case {
        const wchar_t* answer;
        HRESULT status;
        std::optional<shell::Json> value;  // nullopt: a failure with `error`
        std::string error;
    };
    // An undefined result gives a null Json. The exception's description is preferred over the
    // text, and the text is used when there is no exception object. An answer that is not JSON
    // gives a fixed message.
    const Case cases[] = {
        {LR"({"result":{"type":"undefined"}})", S_OK, shell::Json(), ""},
        {LR"({"result":{"type":"object","subtype":"error"},"exceptionDetails":{"text":"Uncaught","exception":{"description":"Error: boom\n    at <anonymous>:2:7"}}})",
         S_OK, std::nullopt, "Error: boom\n    at <anonymous>:2:7"},
        {LR"({"result":{},"exceptionDetails":{"text":"Uncaught SyntaxError"}})", S_OK, std::nullopt, "Uncaught SyntaxError"},
        {L"not json", S_OK, std::nullopt, "the script's result could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform_text(c.answer));
        auto [view, held] = make<WebView>();
        view->devtools_answer = c.answer;
        view->devtools_status = c.status;
        std::optional<std::expected<shell::Json, std::string>> got;
        evaluate(view, "return 1", [&](std::expected<shell::Json, std::string> result) { got = std::move(result); });
        ASSERT_TRUE(got);
        if (c.value) {
            ASSERT_TRUE(*got) << got->error();
            EXPECT_EQ(**got, *c.value);
        } else {
            ASSERT_FALSE(*got);
            EXPECT_EQ(got->error(), c.error);
        }
    }
    // A failing status from the call itself still reaches the callback, as an error.
    auto [view, held] = make<WebView>();
    view->devtools_status = E_ABORT;
    std::optional<std::expected<shell::Json, std::string>> got;
    evaluate(view, "return 1", [&](std::expected<shell::Json, std::string> result) { got = std::move(result); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

}  // namespace
}  // namespace qav::webview2_test
