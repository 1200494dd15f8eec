#pragma once
// What the bridge benchmarks share: the application window they measure in, scripts run in its
// page, and its web view for references that reach the page without the bridge.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/app.hpp"

namespace qav::bench {

using ScriptResult = std::expected<shell::Json, std::string>;

// Runs an async function body in the page and waits for its value; nothing after `limit_s`.
std::optional<ScriptResult> run_script(shell::App& app, const std::string& body, int limit_s = 120);

// The web view of the application's one window.
WebKitWebView* find_web_view();

double median(std::vector<double> values);

// Each measurement adds the commands it calls, then prints its figures next to its reference; false
// when the page did not answer.
void add_byte_reply_commands(shell::CommandTable& table);
bool measure_byte_replies(shell::App& app, const std::string& file);
void add_progress_commands(shell::CommandTable& table);
bool measure_progress_channel(shell::App& app);

}  // namespace qav::bench
