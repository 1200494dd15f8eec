#pragma once
// download_file: a seed's media or archive, saved where the user chooses in a save dialog.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "files/download_progress.hpp"
#include "files/download_state.hpp"
#include "shell/command.hpp"

namespace qav::files {

struct DownloadFileRequest {
    std::string url;
    std::string default_name;
    DownloadProgress progress;               // none: no progress messages
    std::optional<std::string> download_id;  // none: it cannot be cancelled
};

// The saved file's path, or nothing when the user cancels the dialog.
shell::Task<std::expected<std::optional<std::filesystem::path>, std::string>>
download_file(shell::Context& ctx, Downloads& downloads, DownloadFileRequest request);

inline constexpr std::string_view not_a_web_link = "not a web link";

}  // namespace qav::files
