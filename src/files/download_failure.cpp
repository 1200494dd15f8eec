/*
 * Turns a failed HTTP answer into user text, preferring the server's JSON detail over a generic
 * status message.
 */
#include "files/download_failure.hpp"

#include <nlohmann/json.hpp>

namespace qav::files {

std::string http_failure_text(long status, std::string_view body) {
    // Without exceptions, a malformed or empty body parses to a discarded value, which is not an
    // object, so the status text follows.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object()) {
        auto detail = json.find("detail");
        if (detail != json.end() && detail->is_string()) return detail->get<std::string>();
    }
    return "Download failed (HTTP " + std::to_string(status) + ").";
}

}  // namespace qav::files
