#include "files/read_picked.hpp"

#include <algorithm>
#include <limits>

#include "shell/runtime.hpp"

namespace qav::files {
namespace {

constexpr std::size_t growth_step = 1 << 20;

}  // namespace

std::expected<shell::Bytes, platform::OsError>
read_bounded(platform::ReadFile& file, std::uint64_t expected_size, std::uint64_t max_bytes) {
    // max_bytes + 1 without wrapping around at the top of the range.
    const std::uint64_t limit = max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1;
    shell::Bytes buffer;
    // One byte more than expected, so the read that finds the end needs no reallocation either.
    buffer.reserve(static_cast<std::size_t>(std::min(expected_size, max_bytes)) + 1);
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == buffer.capacity()) buffer.reserve(buffer.capacity() + growth_step);
        std::size_t room = std::min<std::uint64_t>(buffer.capacity() - filled, limit - filled);
        buffer.resize(filled + room);
        auto n = file.read(std::span(buffer).subspan(filled, room));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        filled += *n;
    }
    buffer.resize(filled);
    return buffer;
}

shell::Task<std::expected<shell::Bytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes) {
    auto entry = lookup_picked(picked, id);
    if (!entry) co_return std::unexpected(entry.error());
    // Opening a cloud placeholder may wait for its client: not on a worker.
    auto opened = co_await runtime.blocking([&] { return open_picked(picked, *entry); });
    if (!opened) co_return std::unexpected(opened.error());
    if (opened->size > max_bytes)
        co_return std::unexpected("file is " + std::to_string(opened->size) + " bytes, over the " +
                                  std::to_string(max_bytes) + " limit");
    std::expected<shell::Bytes, platform::OsError> read;
    try {
        read = co_await runtime.blocking([&] {
            auto file = std::move(opened->file);  // closed when the job ends, whatever the outcome
            return read_bounded(*file, opened->size, max_bytes);
        });
    } catch (const std::exception& e) {  // e.g. no memory for the buffer
        co_return std::unexpected(std::string("the file could not be read: ") + e.what());
    }
    // Read errors carry only the system's text: the open already succeeded, so the cloud advice
    // would point at the wrong cause.
    if (!read) co_return std::unexpected(read.error().text());
    if (read->size() > max_bytes) co_return std::unexpected("file is over the " + std::to_string(max_bytes) + " limit");
    co_return std::move(*read);
}

}  // namespace qav::files
