#pragma once
// The bridge's side of the file services: each handler parses its arguments in the order of the
// command table and turns its result into the reply. Async commands are tasks that take their
// arguments by value.
#include "shell/command.hpp"

namespace qav::files {

shell::Task<shell::Reply> pick_file_command(shell::Args args, shell::Context& ctx);
shell::Task<shell::Reply> pick_videos_command(shell::Args args, shell::Context& ctx);
shell::Reply forget_picked_command(const shell::Args& args, shell::Context& ctx);
shell::Reply debug_pick_path_command(const shell::Args& args, shell::Context& ctx);
shell::Task<shell::Reply> read_picked_command(shell::Args args, shell::Context& ctx);
shell::Task<shell::Reply> video_info_command(shell::Args args, shell::Context& ctx);
shell::Reply onedrive_status_command(const shell::Args& args, shell::Context& ctx);
shell::Reply onedrive_missing_command(const shell::Args& args, shell::Context& ctx);
shell::Reply start_onedrive_command(const shell::Args& args, shell::Context& ctx);
shell::Task<shell::Reply> make_available_command(shell::Args args, shell::Context& ctx);
shell::Task<shell::Reply> upload_seed_command(shell::Args args, shell::Context& ctx);
shell::Reply cancel_upload_command(const shell::Args& args, shell::Context& ctx);

}  // namespace qav::files
