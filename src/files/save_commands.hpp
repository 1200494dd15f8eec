#pragma once
// The bridge's side of downloads, saving and sharing: each handler parses its arguments in the
// order of the command table and turns its result into the reply.
#include "shell/command.hpp"

namespace qav::files {

shell::Task<shell::Reply> download_file_command(shell::Args args, shell::Context& ctx);
shell::Task<shell::Reply> save_teaser_command(shell::Args args, shell::Context& ctx);
shell::Task<shell::Reply> save_text_command(shell::Args args, shell::Context& ctx);
shell::Task<shell::Reply> share_native_command(shell::Args args, shell::Context& ctx);
// On the window's thread: it only flags the download, which ends at once wherever it is.
shell::Reply cancel_download_command(const shell::Args& args, shell::Context& ctx);

inline constexpr std::string_view no_share_sheet = "the share sheet is Android-only";

}  // namespace qav::files
