// Replies, errors and small text helpers shared by every endpoint.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace qav {

using json = nlohmann::json;

// An error as the client reads it: `detail` is a text, or for validation
// failures (422) a list of {loc, msg}.
struct Error {
  int status;
  json detail;
};
using Result = std::expected<json, Error>;

inline std::unexpected<Error> fail(int status, std::string text) {
  return std::unexpected(Error{status, std::move(text)});
}
// A validation failure of one field, e.g. invalid("title", "too long").
std::unexpected<Error> invalid(std::string field, std::string msg, std::string where = "body");

void send_json(httplib::Response& res, int status, const json& body);
void send_error(httplib::Response& res, const Error& e);

int64_t now();
std::string iso_time(int64_t epoch);
std::string trim(std::string_view s);
std::string lower(std::string_view s);
double coins(long long cents);
// Coins as sent by clients, to whole cents (nearest).
std::optional<long long> to_cents(double coins);
// Text split at commas, each tag trimmed, empty ones dropped, at most 30.
std::vector<std::string> split_tags(std::string_view text);
std::string first_line(std::string_view text);
bool valid_utf8(std::string_view s);
// The address a client reached this node by, for links handed back to it.
std::string base_url(const httplib::Request& req, const std::string& host, int port);
std::string html_escape(std::string_view s);
std::string url_encode(std::string_view s);

}  // namespace qav

namespace qav {
// A small self-contained HTML page (the node's own verification and reset
// pages), sent with a strict content security policy.
void send_page(httplib::Response& res, int status, std::string_view title, std::string_view body_html);
}  // namespace qav

namespace qav {
// Characters (code points) of valid UTF-8 text.
size_t utf8_len(std::string_view s);
}  // namespace qav
