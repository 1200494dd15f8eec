#pragma once
// save_text: a text the page produced (a wallet backup) saved where the user chooses. The file is
// replaced in one step, so a write that fails leaves the file that was there as it was.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/download_state.hpp"
#include "shell/command.hpp"

namespace qav::files {

// The saved file's path, or nothing when the user cancels the dialog.
shell::Task<std::expected<std::optional<std::filesystem::path>, std::string>>
save_text(shell::Context& ctx, Downloads& downloads, std::string default_name, std::string contents);

// Writes contents beside target and renames the result over it. A target that is a link is
// followed, and the new file keeps the permissions of the one it replaces, as if it had been
// rewritten in place. Where the folder takes no new file, an existing target is rewritten in place.
std::expected<void, std::string> replace_file(const std::filesystem::path& target, std::string_view contents);

}  // namespace qav::files
