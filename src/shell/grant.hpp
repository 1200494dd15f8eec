#pragma once
// The permission grant of a window: which plugin commands its page may call, and which URLs a
// plugin may reach on its behalf. Application commands are not named in a grant.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qav::shell {

// "scheme://host[:port]" with "*" for any host or any port; no port means the scheme's default.
struct UrlPattern {
    std::string scheme;
    std::string host = "*";
    std::string port;  // empty: the URL names no port; "*": any explicit port
};

struct Grant {
    std::string identifier;
    std::string description;
    std::vector<std::string> windows;
    std::set<std::pair<std::string, std::string>> commands;          // {plugin, command}
    std::vector<std::pair<std::string, UrlPattern>> url_scopes;      // {plugin, pattern}

    bool allows(std::string_view window, std::string_view plugin, std::string_view command) const;
    // True when some pattern of the plugin's scope matches the URL.
    bool allows_url(std::string_view plugin, std::string_view url) const;
};

}  // namespace qav::shell
