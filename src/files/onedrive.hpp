#pragma once
// Seeing OneDrive coming: whether its client runs, whether a picked file lives in one of its
// folders as an online-only placeholder, and starting the client.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "files/picked.hpp"

namespace qav::files {

// True unless the process list was read and does not name the client. A query that cannot run
// counts as running, so the user is not sent to start a client that may well be there.
bool onedrive_running(platform::Services& services);

// True when the path lies in a folder named by "OneDrive", "OneDriveConsumer" or
// "OneDriveCommercial", compared component by component.
bool under_onedrive(platform::Services& services, const std::filesystem::path& path);

// True when some handle names an online-only file in a OneDrive folder and the client is not
// running. Unknown handles and unreadable files are skipped; never fails.
bool onedrive_missing(Picked& picked, const std::vector<std::string>& ids);

std::expected<void, std::string> start_onedrive(platform::Services& services);

inline constexpr std::string_view onedrive_not_installed =
    "OneDrive isn't installed here. Install it from Microsoft, or move the videos out of OneDrive.";

}  // namespace qav::files
