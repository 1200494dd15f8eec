/*
 * Parses URLs with libcurl's URL API into a lowercase scheme and host, a port and a path, and
 * splits schemes curl refuses by hand. Origins come only from URLs that have a host, and
 * percent_decode decodes strictly, refusing any malformed or NUL escape.
 */
#include "shell/url.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace qav::shell {
namespace {

// Lets the unique_ptr free the URL handle on every return path of parse_url.
struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

std::string part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    // A part curl cannot give, such as a missing port, becomes an empty string; curl allocated the
    // value, so curl_free releases it.
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    std::string copy(text);
    // Non-web schemes (qav:, mailto:) are accepted as written; nothing is guessed or added.
    unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_NO_DEFAULT_PORT;
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), flags) != CURLUE_OK) {
        // mailto: and tel: have no authority; curl refuses them, so split the scheme by hand.
        auto colon = copy.find(':');
        // A colon at position 0 would leave an empty scheme.
        if (colon == std::string::npos || colon == 0) return std::nullopt;
        std::string scheme = lower(copy.substr(0, colon));
        bool letters = std::ranges::all_of(scheme, [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        });
        // The scheme must start with a letter and hold only letters, digits, '+', '-' and '.'.
        if (!letters || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
        if (copy.compare(colon + 1, 2, "//") == 0) return std::nullopt;  // claimed an authority but had a bad one
        // Host and port stay empty and everything after the colon is the path: "MAILTO:a@b" gives
        // scheme "mailto" and path "a@b".
        return Url{scheme, {}, {}, copy.substr(colon + 1)};
    }
    return Url{lower(part(handle.get(), CURLUPART_SCHEME)), lower(part(handle.get(), CURLUPART_HOST)),
               part(handle.get(), CURLUPART_PORT), part(handle.get(), CURLUPART_PATH)};
}

std::optional<Origin> origin_of(std::string_view url) {
    auto parsed = parse_url(url);
    // A hand-split URL has no host, so it never yields an origin.
    if (!parsed || parsed->host.empty()) return std::nullopt;
    return Origin{parsed->scheme, parsed->host, parsed->port};
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the '%': "a%4" has size 3, so at i = 1 the check 3 >= 3 fails
        // the decode, while "%41" passes and gives 'A'.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        char c = static_cast<char>(hi * 16 + lo);
        // "%00" is refused, so the result never holds a NUL byte.
        if (c == '\0') return std::nullopt;
        out += c;
        // Skips both hex digits together with the loop's own ++i.
        i += 2;
    }
    return out;
}

}  // namespace qav::shell
