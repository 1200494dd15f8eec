/*
 * Splits paths into components by hand for either style, so a path and a folder can be compared
 * root-first, one component at a time, with drive letters matched without regard to case.
 */
#include "platform/path_components.hpp"

#include <cctype>

namespace qav::platform {
namespace {

bool is_separator(char c, PathStyle style) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

bool has_drive(std::string_view path, PathStyle style) {
    return style == PathStyle::windows && path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':';
}

bool is_drive(std::string_view component) {
    return component.size() == 2 && std::isalpha(static_cast<unsigned char>(component[0])) && component[1] == ':';
}

bool same_component(std::string_view a, std::string_view b) {
    if (is_drive(a) && is_drive(b))
        return std::tolower(static_cast<unsigned char>(a[0])) == std::tolower(static_cast<unsigned char>(b[0]));
    return a == b;
}

}  // namespace

std::vector<std::string> path_components(std::string_view path, PathStyle style) {
    std::vector<std::string> out;
    if (has_drive(path, style)) {
        out.emplace_back(path.substr(0, 2));
        path.remove_prefix(2);
    }
    // A leading separator becomes the root, written with the style's own separator, so on Windows
    // both "/x" and "\x" give "\" as the root.
    if (!path.empty() && is_separator(path[0], style)) out.emplace_back(style == PathStyle::windows ? "\\" : "/");
    std::size_t start = 0;
    // The loop runs one past the end so the last name is also taken; for example "a//./b" (posix)
    // gives {"a", "b"}.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i], style)) continue;
        std::string_view name = path.substr(start, i - start);
        bool leading = out.empty();
        // A "." is kept only as the first component, so "./x" stays {".", "x"}.
        if (!name.empty() && (name != "." || leading)) out.emplace_back(name);
        start = i + 1;
    }
    return out;
}

bool starts_with_folder(std::string_view path, std::string_view folder, PathStyle style) {
    auto inner = path_components(path, style);
    auto outer = path_components(folder, style);
    // An empty folder matches nothing, and a folder with more components than the path cannot be
    // its prefix.
    if (outer.empty() || outer.size() > inner.size()) return false;
    for (std::size_t i = 0; i < outer.size(); ++i)
        if (!same_component(inner[i], outer[i])) return false;
    return true;
}

}  // namespace qav::platform
