/*
 * Makes a picked online-only file local by reading it through once. make_available turns the
 * handle into a path, asks on the blocking pool whether the file is online-only and, if it sits in
 * a OneDrive folder, whether the client runs, and returns at once when nothing is needed.
 * Otherwise it takes an UploadTicket under upload_id, opens the file and hands it to read_through,
 * which reports the running byte count against the file's size after each chunk.
 */
#include "files/make_available.hpp"

#include <vector>

#include "files/file_errors.hpp"
#include "files/onedrive.hpp"
#include "platform/cloud.hpp"

namespace qav::files {
namespace {

// Reads the whole file with one reused buffer, one chunk per blocking job, checking the cancel
// flag before every chunk.
shell::Task<std::expected<void, std::string>> read_through(shell::Runtime& runtime, OpenPicked& opened,
                                                           const UploadTicket& ticket, const Progress& progress) {
    std::vector<std::uint8_t> buffer(make_available_chunk);
    std::uint64_t sent = 0;
    for (;;) {
        if (ticket.cancelled()) co_return std::unexpected(std::string(upload_cancelled));
        auto n = co_await runtime.blocking([&] { return opened.file->read(buffer); });
        if (!n) co_return std::unexpected(file_error_text(n.error()));
        // A read of zero bytes is the end of the file; what was read is never kept, since only the
        // reading matters.
        if (*n == 0) co_return std::expected<void, std::string>{};
        sent += *n;
        progress(sent, opened.size);
    }
}

// Whether the file needs its cloud client, and whether that client can serve it.
std::expected<bool, std::string> needs_download(platform::Services& services, const PickedEntry& entry) {
    auto meta = services.metadata(entry.path);
    if (!meta) return std::unexpected(file_error_text(meta.error()));
    // A file already on disk needs nothing, whatever folder it is in, so the OneDrive check below
    // only runs for online-only files.
    if (!platform::is_online_only(meta->attributes)) return false;
    if (under_onedrive(services, entry.path) && !onedrive_running(services))
        return std::unexpected(std::string(onedrive_not_running));
    return true;
}

}  // namespace

shell::Task<std::expected<void, std::string>> make_available(Picked& picked, shell::Runtime& runtime,
                                                             std::string id, std::string upload_id, Progress progress) {
    auto entry = lookup_picked(picked, id);
    if (!entry) co_return std::unexpected(entry.error());
    auto needed = co_await runtime.blocking([&] { return needs_download(*picked.platform, *entry); });
    if (!needed) co_return std::unexpected(needed.error());
    if (!*needed) co_return std::expected<void, std::string>{};
    // The ticket is only taken after the checks above, so their early returns never create one.
    UploadTicket ticket(picked.uploads, upload_id);
    auto opened = co_await runtime.blocking([&] { return open_picked(picked, *entry); });
    if (!opened) co_return std::unexpected(opened.error());
    co_return co_await read_through(runtime, *opened, ticket, progress);
}

}  // namespace qav::files
