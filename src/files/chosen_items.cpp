#include "files/chosen_items.hpp"

#include <cctype>
#include <string>

#include "platform/text.hpp"
#include "shell/url.hpp"

namespace qav::files {
namespace {

// The scheme of a URL such as "file:///x" or "https://x"; one letter before ":" is a drive.
std::optional<std::string> scheme_of(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// "file://[localhost]/path" with the path percent-decoded.
std::optional<std::filesystem::path> from_file_url(const std::string& url) {
    constexpr std::string_view prefix = "file://";
    if (url.size() < prefix.size() || url.compare(5, 2, "//") != 0) return std::nullopt;
    auto slash = url.find('/', prefix.size());
    if (slash == std::string::npos) return std::nullopt;
    std::string host = url.substr(prefix.size(), slash - prefix.size());
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string rest = url.substr(slash);
    if (rest.find_first_of("?#") != std::string::npos) return std::nullopt;
    auto decoded = shell::percent_decode(rest);
    if (!decoded) return std::nullopt;
    // "file:///C:/x" names C:/x where a drive letter makes a path absolute; elsewhere "/C:/x" is
    // a folder named "C:" at the root.
    auto path = platform::text_path(*decoded);
    auto without_slash = platform::text_path(decoded->substr(1));
    bool drive = decoded->size() >= 3 && std::isalpha(static_cast<unsigned char>((*decoded)[1])) && (*decoded)[2] == ':';
    return drive && without_slash.is_absolute() ? without_slash : path;
}

}  // namespace

std::optional<std::filesystem::path> local_path_of(const std::filesystem::path& item) {
    if (item.is_absolute()) return item;
    std::string text = platform::path_text(item);
    auto scheme = scheme_of(text);
    if (!scheme) return item;
    if (*scheme != "file") return std::nullopt;
    return from_file_url(text);
}

}  // namespace qav::files
