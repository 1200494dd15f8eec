#pragma once
// Running an async function body in the page and awaiting its result: ExecuteScript does not wait for
// promises, so this goes through the DevTools protocol's Runtime.evaluate.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/reply.hpp"
#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

using Evaluated = std::function<void(std::expected<Json, std::string>)>;

// Runtime.evaluate's parameters for the body, awaited and returned by value.
std::string evaluation_params(std::string_view function_body);
// The awaited value (null for undefined), or the exception's text.
std::expected<Json, std::string> evaluation_result(std::string_view devtools_answer);

void evaluate(ICoreWebView2* view, std::string_view function_body, Evaluated done);

}  // namespace qav::shell::webview2
