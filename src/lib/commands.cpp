#include "lib/commands.hpp"

#include "files/commands.hpp"
#include "files/save_commands.hpp"

namespace qav {

shell::CommandTable command_table() {
    using shell::RunsOn;
    shell::CommandTable table;
    table.add({"pick_file", RunsOn::async, files::pick_file_command});
    table.add({"pick_videos", RunsOn::async, files::pick_videos_command});
    table.add({"forget_picked", RunsOn::main_thread, files::forget_picked_command});
    table.add({"debug_pick_path", RunsOn::main_thread, files::debug_pick_path_command});
    table.add({"read_picked", RunsOn::async, files::read_picked_command});
    table.add({"make_available", RunsOn::async, files::make_available_command});
    table.add({"onedrive_status", RunsOn::main_thread, files::onedrive_status_command});
    table.add({"onedrive_missing", RunsOn::main_thread, files::onedrive_missing_command});
    table.add({"start_onedrive", RunsOn::main_thread, files::start_onedrive_command});
    table.add({"video_info", RunsOn::main_thread, files::video_info_command});
    table.add({"upload_seed", RunsOn::async, files::upload_seed_command});
    table.add({"cancel_upload", RunsOn::main_thread, files::cancel_upload_command});
    table.add({"download_file", RunsOn::async, files::download_file_command});
    table.add({"save_text", RunsOn::async, files::save_text_command});
    table.add({"save_teaser", RunsOn::async, files::save_teaser_command});
    table.add({"share_native", RunsOn::async, files::share_native_command});
    table.add({"cancel_download", RunsOn::main_thread, files::cancel_download_command});
    return table;
}

}  // namespace qav
