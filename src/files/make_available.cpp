#include "files/make_available.hpp"

#include <vector>

#include "files/file_errors.hpp"
#include "files/onedrive.hpp"
#include "platform/cloud.hpp"

namespace qav::files {
namespace {

// Reads the whole file with one reused buffer, checking the cancel flag before every chunk.
std::expected<void, std::string> read_through(OpenPicked& opened, const UploadTicket& ticket,
                                              const Progress& progress) {
    std::vector<std::uint8_t> buffer(make_available_chunk);
    std::uint64_t sent = 0;
    for (;;) {
        if (ticket.cancelled()) return std::unexpected(std::string(upload_cancelled));
        auto n = opened.file->read(buffer);
        if (!n) return std::unexpected(file_error_text(n.error()));
        if (*n == 0) return {};
        sent += *n;
        progress(sent, opened.size);
    }
}

}  // namespace

std::expected<void, std::string> make_available(Picked& picked, shell::Runtime& runtime, std::string_view id,
                                                const std::string& upload_id, const Progress& progress) {
    auto entry = lookup_picked(picked, id);
    if (!entry) return std::unexpected(entry.error());
    auto& services = *picked.platform;
    auto meta = services.metadata(entry->path);
    if (!meta) return std::unexpected(file_error_text(meta.error()));
    if (!platform::is_online_only(meta->attributes)) return {};
    if (under_onedrive(services, entry->path) && !onedrive_running(services))
        return std::unexpected(std::string(onedrive_not_running));
    UploadTicket ticket(picked.uploads, upload_id);
    auto opened = open_picked(picked, *entry);
    if (!opened) return std::unexpected(opened.error());
    return runtime.blocking([&] { return read_through(*opened, ticket, progress); });
}

}  // namespace qav::files
