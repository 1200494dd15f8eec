/*
 * Answers two grant questions. A command call needs the window to be listed and the exact {plugin,
 * command} pair to be present; a URL must parse and match one of that plugin's scheme/host/port
 * patterns.
 */
#include "shell/grant.hpp"

#include <algorithm>

#include "shell/url.hpp"

namespace qav::shell {

bool Grant::allows(std::string_view window, std::string_view plugin, std::string_view command) const {
    bool window_ok = std::ranges::find(windows, window) != windows.end();
    return window_ok && commands.contains({std::string(plugin), std::string(command)});
}

bool Grant::allows_url(std::string_view plugin, std::string_view url) const {
    auto parsed = parse_url(url);
    if (!parsed) return false;
    return std::ranges::any_of(url_scopes, [&](const auto& scope) {
        const auto& [owner, p] = scope;
        if (owner != plugin || p.scheme != parsed->scheme) return false;
        if (p.host != "*" && p.host != parsed->host) return false;
        if (p.port == "*") return !parsed->port.empty();
        return p.port == parsed->port;
    });
}

}  // namespace qav::shell
