#include "lib/config.hpp"

namespace qav {

// The page's permission grant "qav": which plugin commands the main window may call, and which
// URLs the HTTP proxy and the opener may reach for it. The application's own commands are always
// callable and are not named here.
shell::Grant application_grant() {
    shell::Grant grant;
    grant.identifier = "qav";
    grant.description = "QAV: Velmora Coin";
    grant.windows = {"main"};
    auto allow = [&](const char* plugin, std::initializer_list<const char*> commands) {
        for (const char* command : commands) grant.commands.insert({plugin, command});
    };
    allow("http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"});
    allow("dialog", {"message", "ask", "open", "save"});
    allow("opener", {"open_url", "reveal_item_in_dir"});
    allow("secure-store", {"available", "get", "set", "delete"});
    for (const char* scheme : {"http", "https"}) {
        grant.url_scopes.push_back({"http", {.scheme = scheme, .host = "*", .port = ""}});
        grant.url_scopes.push_back({"http", {.scheme = scheme, .host = "*", .port = "*"}});
    }
    for (const char* scheme : {"mailto", "tel", "http", "https"}) {
        grant.url_scopes.push_back({"opener", {.scheme = scheme, .host = "*", .port = ""}});
        grant.url_scopes.push_back({"opener", {.scheme = scheme, .host = "*", .port = "*"}});
    }
    return grant;
}

}  // namespace qav
