#include "files/read_picked.hpp"

#include <algorithm>
#include <limits>

#include "shell/runtime.hpp"

namespace qav::files {
namespace {

// One copy call moves at most this much, so a huge limit never turns into an oversized request.
constexpr std::uint64_t largest_step = 1 << 30;

}  // namespace

std::expected<shell::SharedBytes, platform::OsError> read_up_to(platform::ReadFile& file, std::uint64_t limit) {
    auto bytes = shell::SharedBytes::create();
    if (!bytes) return std::unexpected(platform::os_error(bytes.error().value()));
    while (bytes->size() < limit) {
        auto n = file.read_into(*bytes, static_cast<std::size_t>(std::min(limit - bytes->size(), largest_step)));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
    }
    return std::move(*bytes);
}

std::expected<shell::SharedBytes, platform::OsError> read_bounded(platform::ReadFile& file, std::uint64_t max_bytes) {
    // max_bytes + 1 without wrapping around at the top of the range.
    return read_up_to(file, max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1);
}

shell::Task<std::expected<shell::SharedBytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes, ReadPart part) {
    auto entry = lookup_picked(picked, id);
    if (!entry) co_return std::unexpected(entry.error());
    // Opening a cloud placeholder may wait for its client: not on a worker.
    auto opened = co_await runtime.blocking([&] { return open_picked(picked, *entry); });
    if (!opened) co_return std::unexpected(opened.error());
    const bool whole = part == ReadPart::whole;
    if (whole && opened->size > max_bytes)
        co_return std::unexpected("file is " + std::to_string(opened->size) + " bytes, over the " +
                                  std::to_string(max_bytes) + " limit");
    auto read = co_await runtime.blocking([&] {
        auto file = std::move(opened->file);  // closed when the job ends, whatever the outcome
        return whole ? read_bounded(*file, max_bytes) : read_up_to(*file, max_bytes);
    });
    // Read errors carry only the system's text: the open already succeeded, so the cloud advice
    // would point at the wrong cause.
    if (!read) co_return std::unexpected(read.error().text());
    if (read->size() > max_bytes) co_return std::unexpected("file is over the " + std::to_string(max_bytes) + " limit");
    co_return std::move(*read);
}

}  // namespace qav::files
