#include "lib/config.hpp"

namespace qav::generated {
std::span<const shell::Asset> page_assets();
extern const std::string_view icon_32;
extern const std::string_view icon_128;
extern const std::string_view icon_256;
}  // namespace qav::generated

namespace qav {

shell::AppContext application_context() {
    return shell::AppContext{
        .product = product_name,
        .version = product_version,
        .identifier = application_identifier,
        .window = {.label = "main", .title = "QAV", .width = 1280, .height = 800, .min_width = 360, .min_height = 560},
        .grant = application_grant(),
        .assets = generated::page_assets(),
        .icon_pngs = {std::string(generated::icon_32), std::string(generated::icon_128),
                      std::string(generated::icon_256)},
    };
}

shell::Grant application_grant() {
    shell::Grant grant{.identifier = "qav", .description = "QAV: Velmora Coin", .windows = {"main"}};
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
