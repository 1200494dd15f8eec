#include "files/save_teaser.hpp"

#include "files/download.hpp"
#include "files/file_names.hpp"
#include "files/save_folders.hpp"
#include "platform/text.hpp"

namespace qav::files {
namespace {

// Only the node's teasers: no other path of the node, and no way out of "/teasers/".
bool is_teaser_path(std::string_view path) {
    return path.starts_with("/teasers/") && path.find("..") == std::string_view::npos;
}

std::string teaser_url(std::string_view base_url, std::string_view path) {
    while (base_url.ends_with('/')) base_url.remove_suffix(1);
    return std::string(base_url) + std::string(path);
}

}  // namespace

shell::Task<std::expected<std::filesystem::path, std::string>> save_teaser(shell::Runtime& runtime,
                                                                            Downloads& downloads,
                                                                            TeaserRequest request) {
    if (!is_teaser_path(request.path)) co_return std::unexpected(std::string(not_a_teaser));
    auto folder = co_await runtime.blocking([&] { return teaser_folder(*downloads.platform); });
    if (!folder) co_return std::unexpected(folder.error());
    std::filesystem::path destination = *folder / platform::text_path(teaser_file_name(request.file_name, request.path));
    DownloadJob job{teaser_url(request.base_url, request.path), destination, teaser_download_limits,
                    downloads.target};
    auto done = co_await download(runtime, std::move(job));
    if (!done) co_return std::unexpected(done.error());
    // Returns at once; whether a file manager showed it changes nothing for the caller.
    downloads.platform->show_in_folder(destination);
    co_return destination;
}

}  // namespace qav::files
