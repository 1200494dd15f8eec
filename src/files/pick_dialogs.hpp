#pragma once
// Picking files with the native dialogs and registering what was chosen.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/picked.hpp"
#include "shell/dialogs.hpp"

namespace qav::files {

// The choose-one-file dialog's filters for the page's kind of file; kinds match exactly.
std::vector<shell::FileFilter> filters_for_kind(std::string_view kind);

// "folder" (exactly) chooses folders of videos; anything else chooses video files.
shell::OpenDialog video_dialog(std::string_view mode);

// nullopt when the user cancels. The dialog is shown on the window's thread and the chosen paths are
// registered on the blocking pool; the task holds no thread while the dialog is open.
shell::Task<std::expected<std::optional<PickedFile>, std::string>>
pick_file(Picked& picked, shell::Context& ctx, std::string kind);

shell::Task<std::expected<std::optional<std::vector<PickedFile>>, std::string>>
pick_videos(Picked& picked, shell::Context& ctx, std::string mode);

}  // namespace qav::files
