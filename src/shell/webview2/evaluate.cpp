/*
 * Runs a function body in the page through the DevTools Runtime.evaluate method, so that its
 * promise is awaited. evaluation_params wraps the body in an async arrow function that is invoked
 * at once, and requests the awaited value by value. evaluate sends these parameters and passes the
 * answer to the callback. evaluation_result turns that answer into the value or an error text.
 */
#include "shell/webview2/evaluate.hpp"

#include <memory>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"

namespace qav::shell::webview2 {

std::string evaluation_params(std::string_view function_body) {
    Json params{{"expression", "(async () => {\n" + std::string(function_body) + "\n})()"},
                {"awaitPromise", true},
                {"returnByValue", true}};
    // The replace handler turns invalid UTF-8 in the body into U+FFFD instead of throwing.
    return params.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<Json, std::string> evaluation_result(std::string_view devtools_answer) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so yields the read error.
    Json answer = Json::parse(devtools_answer, nullptr, false);
    if (!answer.is_object()) return std::unexpected(std::string("the script's result could not be read"));
    if (auto details = answer.find("exceptionDetails"); details != answer.end() && details->is_object()) {
        // The exception's description, which is usually the fuller message, wins over the shorter
        // text field.
        const Json& exception = details->value("exception", Json::object());
        if (exception.is_object() && exception.contains("description") && exception["description"].is_string())
            return std::unexpected(exception["description"].get<std::string>());
        return std::unexpected(details->value("text", std::string("the script failed")));
    }
    const Json& result = answer.value("result", Json::object());
    return result.is_object() ? result.value("value", Json()) : Json();
}

void evaluate(ICoreWebView2* view, std::string_view function_body, Evaluated done) {
    using Completed = Handler<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler,
                              IID_ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>;
    // Shared, so the completion handler and the failure path below both reach the one callback.
    auto shared = std::make_shared<Evaluated>(std::move(done));
    auto params = platform::widen(evaluation_params(function_body));
    HRESULT result = view->CallDevToolsProtocolMethod(
        L"Runtime.evaluate", params.c_str(), Completed::make([shared](HRESULT status, LPCWSTR json) {
            if (FAILED(status)) (*shared)(std::unexpected(platform::os_error(static_cast<int>(status)).message));
            else (*shared)(evaluation_result(platform::narrow_lossy(json ? json : L"")));
            return S_OK;
        }).get());
    // A call that fails to start reports its error through the same callback, on this thread.
    if (FAILED(result)) (*shared)(std::unexpected(platform::os_error(static_cast<int>(result)).message));
}

}  // namespace qav::shell::webview2
