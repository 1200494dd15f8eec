/*
 * Saves a download to a path the user picks. It checks that the address is a web link, asks the
 * blocking pool for a start folder, shows the save dialog, and then hands a DownloadJob to
 * download with progress and a cancel token. The cancel ticket is registered before anything
 * awaits, so a cancel that arrives while the dialog is open is still seen afterwards.
 */
#include "files/download_file.hpp"

#include "files/download.hpp"
#include "files/download_failure.hpp"
#include "files/file_names.hpp"
#include "files/save_folders.hpp"
#include "shell/dialogs.hpp"

namespace qav::files {
namespace {

// Exactly these prefixes, in this case: anything else is no address of the node's.
bool is_web_link(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

shell::Task<std::expected<std::optional<std::filesystem::path>, std::string>>
download_file(shell::Context& ctx, Downloads& downloads, DownloadFileRequest request) {
    // Registered first, so that a cancel sent while the dialog is open still ends this download.
    std::optional<shell::CancelTicket> ticket;
    if (request.download_id) ticket.emplace(downloads.running, *request.download_id);
    shell::CancelToken cancel = ticket ? ticket->token() : shell::CancelToken();

    if (!is_web_link(request.url)) co_return std::unexpected(std::string(not_a_web_link));
    auto start = co_await ctx.runtime.blocking(
        [&] { return dialog_start_folder(*downloads.platform, platform::KnownFolder::downloads); });
    shell::SaveDialog dialog{.title = "Save download",
                             .suggested_name = download_file_name(request.default_name),
                             .start_folder = std::move(start),
                             .filters = {}};
    auto chosen = co_await shell::save_dialog(ctx, std::move(dialog));
    if (!chosen) co_return std::unexpected(chosen.error());
    // An empty choice means the dialog was dismissed, which is reported as nothing rather than as
    // an error.
    if (!*chosen) co_return std::nullopt;
    // A cancel that arrived while the dialog was open ends the download here, before any request
    // is made.
    if (cancel.cancelled()) co_return std::unexpected(std::string(download_cancelled));

    DownloadJob job{std::move(request.url), **chosen, file_download_limits, downloads.target};
    auto done = co_await download(ctx.runtime, std::move(job), std::move(request.progress), cancel);
    if (!done) co_return std::unexpected(done.error());
    co_return std::move(*chosen);
}

}  // namespace qav::files
