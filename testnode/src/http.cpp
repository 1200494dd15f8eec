/*
 * Helpers shared by the endpoints: JSON replies and the error shapes clients read, time as epoch
 * and ISO text, text cleanup, coin and cent conversion, tag splitting, UTF-8 checks, the base URL
 * for links, escaping, and a self-contained HTML page.
 */
#include "http.hpp"

#include <cmath>
#include <ctime>

namespace qav {

// The loc is [where, field]. For example, invalid("q", "...", "query") gives loc ["query", "q"]
// inside a one-item 422 list.
std::unexpected<Error> invalid(std::string field, std::string msg, std::string where) {
  json item = {{"loc", json::array({where, field})}, {"msg", std::move(msg)}, {"type", "value_error"}};
  return std::unexpected(Error{422, json::array({item})});
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Invalid UTF-8 inside strings is replaced while dumping instead of throwing, and the output is
  // compact with no indent.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(httplib::Response& res, const Error& e) { send_json(res, e.status, {{"detail", e.detail}}); }

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// Uses UTC via gmtime_r, so epoch 0 gives "1970-01-01T00:00:00Z".
std::string iso_time(int64_t epoch) {
  std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string trim(std::string_view s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  // Text that is all whitespace, or empty, gives an empty string.
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

double coins(long long cents) { return static_cast<double>(cents) / 100.0; }

std::optional<long long> to_cents(double c) {
  // NaN, infinity and amounts over 1e12 coins are refused so the scaled value fits a long long.
  // For example, 2.5 becomes 250.
  if (!std::isfinite(c) || std::fabs(c) > 1e12) return std::nullopt;
  return std::llround(c * 100.0);
}

std::vector<std::string> split_tags(std::string_view text) {
  std::vector<std::string> tags;
  size_t start = 0;
  // Using <= lets the last segment after a trailing comma be looked at. A leading # is removed and
  // the rest trimmed again, tags over 64 bytes are dropped, and duplicates are kept. For example,
  // " #cats, ,dogs" gives ["cats", "dogs"].
  while (start <= text.size() && tags.size() < 30) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string tag = trim(text.substr(start, comma - start));
    if (!tag.empty() && tag[0] == '#') tag = trim(tag.substr(1));
    if (!tag.empty() && tag.size() <= 64) tags.push_back(tag);
    start = comma + 1;
  }
  return tags;
}

std::string first_line(std::string_view text) {
  std::string t = trim(text);
  auto nl = t.find('\n');
  // With no newline, substr up to npos takes the whole trimmed text.
  std::string line = trim(std::string_view(t).substr(0, nl));
  // The cap is 120 bytes, not characters.
  if (line.size() > 120) line = line.substr(0, 120);
  // Do not cut a UTF-8 sequence in half.
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
  if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
  return line;
}

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte: below 0x80 gives 1, 110xxxxx gives 2, 1110xxxx
    // gives 3 and 11110xxx gives 4. A stray continuation byte or anything else gives 0 and fails.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string base_url(const httplib::Request& req, const std::string& host, int port) {
  // Use the Host the client sent when it is a plain host[:port], so links work
  // from whatever loopback name the client chose; otherwise the bound address.
  std::string h = req.get_header_value("Host");
  bool ok = !h.empty() && h.size() < 256;
  for (char c : h)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-' || c == '[' || c == ']'))
      ok = false;
  if (!ok) h = host + ":" + std::to_string(port);
  return "http://" + h;
}

// Both quote characters are escaped, so the output can go into element text or a quoted attribute
// value.
std::string html_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Letters, digits and - _ . ~ stay as they are, and every other byte becomes %XX in upper-case
// hex, so a space becomes %20.
std::string url_encode(std::string_view s) {
  static const char* hexd = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hexd[c >> 4];
      out += hexd[c & 15];
    }
  }
  return out;
}

}  // namespace qav

namespace qav {

// Only the title is escaped; body_html is inserted as given. The policy allows inline styles only,
// no scripts, and forms posting to this origin only, forbids framing, and replies are not cached.
void send_page(httplib::Response& res, int status, std::string_view title, std::string_view body_html) {
  std::string html =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" +
      html_escape(title) +
      "</title><style>body{font:16px system-ui,sans-serif;background:#0b0c0e;color:#e7e9ea;display:flex;"
      "justify-content:center;padding:48px 16px}main{max-width:420px;width:100%}h1{font-size:24px}"
      "input{display:block;width:100%;box-sizing:border-box;margin:6px 0 14px;padding:10px;border-radius:8px;"
      "border:1px solid #333;background:#16181c;color:inherit}button{width:100%;padding:12px;border:0;"
      "border-radius:999px;background:#1d9bf0;color:#fff;font-weight:700;font-size:16px;cursor:pointer}"
      ".muted{color:#8b98a5}.ok{color:#00ba7c}.err{color:#f4212e}code{font-size:20px}</style></head><body><main>" +
      std::string(body_html) + "</main></body></html>";
  res.status = status;
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
  res.set_header("Cache-Control", "no-store");
  res.set_content(html, "text/html; charset=utf-8");
}

}  // namespace qav

namespace qav {
// Counts the bytes that are not continuation bytes: "héllo" is 6 bytes and 5 characters.
size_t utf8_len(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
}  // namespace qav
