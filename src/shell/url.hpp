#pragma once
// URL parsing for the shell's checks: origins are compared by their parsed parts, never by prefix.
#include <optional>
#include <string>
#include <string_view>

namespace qav::shell {

struct Url {
    std::string scheme;  // lower case
    std::string host;    // lower case; empty for mailto:, tel: and the like
    std::string port;    // as written; empty when the URL names none
    std::string path;
};

std::optional<Url> parse_url(std::string_view text);

// "scheme://host[:port]" of a URL, for comparing origins.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(std::string_view url);

// Percent-decodes a URL path; nullopt when an escape is malformed or decodes to a NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace qav::shell
