/*
 * Builds the table that maps each page-callable name to its files command, with each one
 * registered either async or on the main thread.
 */
#include "lib/commands.hpp"

#include "files/commands.hpp"
#include "files/save_commands.hpp"

namespace qav {

shell::CommandTable command_table() {
    shell::CommandTable table;
    // The strings are the exact names the page calls, so renaming one here leaves its caller
    // without a command.
    table.add_async("pick_file", files::pick_file_command);
    table.add_async("pick_videos", files::pick_videos_command);
    table.add_main("forget_picked", files::forget_picked_command);
    table.add_main("debug_pick_path", files::debug_pick_path_command);
    table.add_async("read_picked", files::read_picked_command);
    table.add_async("make_available", files::make_available_command);
    table.add_main("onedrive_status", files::onedrive_status_command);
    table.add_main("onedrive_missing", files::onedrive_missing_command);
    table.add_main("start_onedrive", files::start_onedrive_command);
    table.add_async("video_info", files::video_info_command);
    table.add_async("upload_seed", files::upload_seed_command);
    // Both cancel commands go through add_main, while the transfers they stop are registered
    // async.
    table.add_main("cancel_upload", files::cancel_upload_command);
    table.add_async("download_file", files::download_file_command);
    table.add_async("save_text", files::save_text_command);
    table.add_async("save_teaser", files::save_teaser_command);
    table.add_async("share_native", files::share_native_command);
    table.add_main("cancel_download", files::cancel_download_command);
    return table;
}

}  // namespace qav
