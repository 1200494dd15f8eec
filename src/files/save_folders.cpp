/*
 * Finds the folders the save commands use through the platform services: a dialog's start folder
 * only when it exists as a directory, and the teaser folder created under Videos.
 */
#include "files/save_folders.hpp"

#include "platform/os_error.hpp"

namespace qav::files {

std::optional<std::filesystem::path> dialog_start_folder(platform::Services& services, platform::KnownFolder folder) {
    auto path = services.known_folder(folder);
    if (!path) return std::nullopt;
    auto meta = services.metadata(*path);
    // A failed lookup, or a path that is not a directory, gives nothing.
    if (!meta || !meta->directory) return std::nullopt;
    return path;
}

std::expected<std::filesystem::path, std::string> teaser_folder(platform::Services& services) {
    auto videos = services.known_folder(platform::KnownFolder::videos);
    if (!videos) return std::unexpected(std::string("The Videos folder could not be found."));
    std::filesystem::path folder = *videos / "QAV";
    std::error_code error;
    // The error-code form never throws; an already existing folder is no error.
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(platform::os_error(error).text());
    return folder;
}

}  // namespace qav::files
