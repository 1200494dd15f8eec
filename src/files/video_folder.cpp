/*
 * Lists a folder's direct entries through the platform services and keeps those whose metadata
 * says regular file and whose path passes is_video_path. The result is ordered by a lower-cased
 * file-name key, and equal keys keep the listing's order.
 */
#include "files/video_folder.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "files/content_types.hpp"
#include "platform/text.hpp"

namespace qav::files {

std::expected<std::vector<std::filesystem::path>, std::string>
videos_in_folder(platform::Services& services, const std::filesystem::path& folder) {
    auto entries = services.list_folder(folder);
    if (!entries) return std::unexpected(entries.error().text());
    std::vector<std::filesystem::path> videos;
    for (auto& entry : *entries) {
        // An entry whose metadata cannot be read is dropped rather than failing the whole listing.
        auto meta = services.metadata(entry);
        if (meta && meta->regular && is_video_path(entry)) videos.push_back(std::move(entry));
    }
    sort_by_name(videos);
    return videos;
}

void sort_by_name(std::vector<std::filesystem::path>& paths) {
    using Keyed = std::pair<std::optional<std::string>, std::filesystem::path>;
    // Keys are computed once per path, up front, instead of inside the comparator.
    std::vector<Keyed> keyed;
    keyed.reserve(paths.size());
    for (auto& path : paths) {
        auto name = path.filename();
        std::optional<std::string> key;
        // An empty filename, as for a path ending in a separator, leaves the key nullopt, so the
        // path sorts first.
        if (!name.empty()) key = platform::unicode_lower(platform::path_text(name));
        keyed.emplace_back(std::move(key), std::move(path));
    }
    // nullopt sorts before every text; texts compare as bytes.
    std::ranges::stable_sort(keyed, {}, &Keyed::first);
    paths.clear();
    // keyed now holds the sorted order, and paths is rebuilt from it by moving each path back.
    for (auto& [key, path] : keyed) paths.push_back(std::move(path));
}

}  // namespace qav::files
