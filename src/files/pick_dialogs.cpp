/*
 * Runs the native open dialogs and turns what was chosen into registered picked files. pick_file
 * shows one dialog with filters chosen by kind and registers only the first item. pick_videos
 * shows either a folder dialog or a video-file dialog. Then, on the blocking pool, it collects the
 * videos from the chosen files or from each chosen folder and registers each in turn. A cancelled
 * dialog gives nullopt. A dialog error, an item that is not a local path, or a failed registration
 * gives error text.
 */
#include "files/pick_dialogs.hpp"

#include "files/chosen_items.hpp"
#include "files/content_types.hpp"
#include "files/video_folder.hpp"
#include "shell/runtime.hpp"

namespace qav::files {
namespace {

constexpr std::string_view cannot_open_file = "this file can't be opened here";
constexpr std::string_view cannot_open_folder = "this folder can't be opened here";

std::vector<std::string> strings(std::initializer_list<std::string_view> items) {
    return {items.begin(), items.end()};
}

// The chosen files that are videos, in the dialog's order; URLs that do not convert are skipped.
std::vector<std::filesystem::path> chosen_videos(const shell::Paths& items) {
    std::vector<std::filesystem::path> out;
    for (const auto& item : items) {
        auto path = local_path_of(item);
        // Items that are not local paths or not videos are dropped, so choosing only such files
        // yields an empty list, not an error.
        if (path && is_video_path(*path)) out.push_back(std::move(*path));
    }
    return out;
}

// Each folder's videos sorted among themselves, folders in the dialog's order.
std::expected<std::vector<std::filesystem::path>, std::string>
videos_of_folders(platform::Services& services, const shell::Paths& items) {
    std::vector<std::filesystem::path> out;
    for (const auto& item : items) {
        auto folder = local_path_of(item);
        // Unlike chosen_videos, a folder that is not a local path fails the whole pick.
        if (!folder) return std::unexpected(std::string(cannot_open_folder));
        auto videos = videos_in_folder(services, *folder);
        if (!videos) return std::unexpected(videos.error());
        // Videos are appended folder after folder, so two folders' videos never interleave.
        out.insert(out.end(), videos->begin(), videos->end());
    }
    return out;
}

// The videos among the chosen items (files, or the videos inside chosen folders), registered in
// order; the first failure ends it, keeping what was registered before.
std::expected<std::optional<std::vector<PickedFile>>, std::string>
register_videos(Picked& picked, const shell::Paths& chosen, bool folders) {
    std::vector<std::filesystem::path> paths;
    if (folders) {
        auto found = videos_of_folders(*picked.platform, chosen);
        if (!found) return std::unexpected(found.error());
        paths = std::move(*found);
    } else {
        paths = chosen_videos(chosen);
    }
    std::vector<PickedFile> files;
    for (const auto& path : paths) {
        auto file = register_picked(picked, path);
        // The error carries no list, so the handles registered before it are not returned to the
        // caller.
        if (!file) return std::unexpected(file.error());
        files.push_back(std::move(*file));
    }
    return files;
}

}  // namespace

std::vector<shell::FileFilter> filters_for_kind(std::string_view kind) {
    // Kinds compare exactly: an unknown or empty kind falls through to the general list, the only
    // one that ends with an "All files" filter.
    if (kind == "backup") return {{"QAV wallet backup", strings({"json"})}};
    if (kind == "media")
        return {{"Photos and videos", strings({"jpg", "jpeg", "png", "gif", "webp", "mp4", "mov", "webm", "mkv"})}};
    if (kind == "image") return {{"Images", strings({"jpg", "jpeg", "png", "gif", "webp"})}};
    return {{"3D models, audio, downloads and other files",
             strings({"glb", "gltf", "zip", "mp3", "wav", "ogg", "m4a", "flac", "opus", "jpg", "jpeg", "png", "gif",
                      "webp", "mp4", "mov", "webm"})},
            {"All files", strings({"*"})}};
}

shell::OpenDialog video_dialog(std::string_view mode) {
    if (mode == "folder") return {"Choose one or more folders of videos", {}, true, true};
    std::vector<std::string> extensions(video_extensions.begin(), video_extensions.end());
    return {"Choose videos (Ctrl-click or Shift-click to pick several)", {{"Videos", extensions}}, true, false};
}

shell::Task<std::expected<std::optional<PickedFile>, std::string>>
pick_file(Picked& picked, shell::Context& ctx, std::string kind) {
    // Named, not braced inside the co_await (see shell/task.hpp).
    shell::OpenDialog request{"", filters_for_kind(kind), false, false};
    auto chosen = co_await shell::open_dialog(ctx, std::move(request));
    if (!chosen) co_return std::unexpected(chosen.error());
    // An empty selection counts as a cancel; with several items, only the first is registered.
    if (!*chosen || (*chosen)->empty()) co_return std::nullopt;
    auto path = local_path_of((*chosen)->front());
    if (!path) co_return std::unexpected(std::string(cannot_open_file));
    auto file = co_await ctx.runtime.blocking([&] { return register_picked(picked, *path); });
    if (!file) co_return std::unexpected(file.error());
    co_return std::move(*file);
}

shell::Task<std::expected<std::optional<std::vector<PickedFile>>, std::string>>
pick_videos(Picked& picked, shell::Context& ctx, std::string mode) {
    auto request = video_dialog(mode);
    // Read before the request is moved into the dialog call.
    bool folders = request.folders;
    auto chosen = co_await shell::open_dialog(ctx, std::move(request));
    if (!chosen) co_return std::unexpected(chosen.error());
    // Here an empty selection is not turned into nullopt: it reaches register_videos and gives an
    // empty list.
    if (!*chosen) co_return std::nullopt;
    co_return co_await ctx.runtime.blocking([&] { return register_videos(picked, **chosen, folders); });
}

}  // namespace qav::files
