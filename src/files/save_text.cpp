/*
 * replace_file writes a text beside its target and then renames it over it, stepping back to
 * rewriting in place when no new file can be made beside it. save_text starts the dialog in
 * Documents, lets the user choose the target, and runs the file-system work on the blocking pool.
 */
#include "files/save_text.hpp"

#include "files/file_names.hpp"
#include "files/save_folders.hpp"
#include "platform/new_file.hpp"
#include "shell/dialogs.hpp"
#include "shell/runtime.hpp"

namespace qav::files {
namespace {

// A target that is no link, or whose link cannot be resolved, is returned as it is.
std::filesystem::path followed(const std::filesystem::path& target) {
    std::error_code error;
    if (!std::filesystem::is_symlink(target, error)) return target;
    auto resolved = std::filesystem::canonical(target, error);
    return error ? target : resolved;
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& chosen, std::string_view contents) {
    // Following the link puts the new file beside the real file, so the rename replaces that file
    // and leaves the link in place.
    std::filesystem::path target = followed(chosen);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
    auto file = platform::NewFile::create_beside(target);
    if (!file) {
        // A folder that takes no new file may hold one the user can still write: rewritten in place.
        std::error_code ignored;
        // Only an existing regular file is rewritten in place; if that also fails, the error from
        // creating the new file is reported.
        if (std::filesystem::is_regular_file(target, ignored) && platform::write_in_place(target, bytes)) return {};
        return std::unexpected(file.error().text());
    }
    // Each step runs only when the one before it succeeded, and the first failure's text is
    // returned.
    auto step = file->take_permissions_of(target);
    if (step) step = file->write(bytes);
    if (step) step = file->sync_and_close();
    if (step) step = file->replace(target);  // a failure before here removes the new file, not the old
    if (!step) return std::unexpected(step.error().text());
    return {};
}

shell::Task<std::expected<std::optional<std::filesystem::path>, std::string>>
save_text(shell::Context& ctx, Downloads& downloads, std::string default_name, std::string contents) {
    // Checking the folder touches the file system, so it runs off the window's thread.
    auto start = co_await ctx.runtime.blocking(
        [&] { return dialog_start_folder(*downloads.platform, platform::KnownFolder::documents); });
    shell::SaveDialog dialog{.title = "Save file",
                             .suggested_name = text_file_name(default_name),
                             .start_folder = std::move(start),
                             .filters = {{"JSON", {"json"}}}};
    auto chosen = co_await shell::save_dialog(ctx, std::move(dialog));
    if (!chosen) co_return std::unexpected(chosen.error());
    // A cancelled dialog gives no path rather than an error.
    if (!*chosen) co_return std::nullopt;
    // contents is captured by reference; it stays alive in the coroutine's frame while the job
    // runs.
    auto written = co_await ctx.runtime.blocking([&] { return replace_file(**chosen, contents); });
    if (!written) co_return std::unexpected(written.error());
    co_return std::move(*chosen);
}

}  // namespace qav::files
