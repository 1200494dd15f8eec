#include "files/read_picked.hpp"

#include <algorithm>
#include <limits>

#include "shell/runtime.hpp"

namespace qav::files {
namespace {

// One copy call moves at most this much, so a huge limit never turns into an oversized request.
constexpr std::uint64_t largest_step = 1 << 30;
// The heap grows by at most this much per read, so a large limit never reserves its whole size.
constexpr std::uint64_t heap_step = 1 << 20;

std::expected<shell::Bytes, platform::OsError> read_to_heap(platform::ReadFile& file, std::uint64_t limit) {
    shell::Bytes out;
    while (out.size() < limit) {
        std::size_t at = out.size(), step = static_cast<std::size_t>(std::min<std::uint64_t>(limit - at, heap_step));
        out.resize(at + step);
        auto n = file.read(std::span(out).subspan(at, step));
        out.resize(at + n.value_or(0));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
    }
    return out;
}

}  // namespace

std::uint64_t size_of(const ReadBytes& bytes) {
    return std::visit([](const auto& b) -> std::uint64_t { return b.size(); }, bytes);
}

std::expected<ReadBytes, platform::OsError> read_up_to(platform::ReadFile& file, std::uint64_t limit) {
    auto bytes = shell::SharedBytes::create();
    // No memory file here (the system has none for this, or none is left): the heap serves.
    if (!bytes) return read_to_heap(file, limit);
    while (bytes->size() < limit) {
        auto n = file.read_into(*bytes, static_cast<std::size_t>(std::min(limit - bytes->size(), largest_step)));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
    }
    return std::move(*bytes);
}

std::expected<ReadBytes, platform::OsError> read_bounded(platform::ReadFile& file, std::uint64_t max_bytes) {
    // max_bytes + 1 without wrapping around at the top of the range.
    return read_up_to(file, max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1);
}

shell::Task<std::expected<ReadBytes, std::string>>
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
    if (size_of(*read) > max_bytes) co_return std::unexpected("file is over the " + std::to_string(max_bytes) + " limit");
    co_return std::move(*read);
}

}  // namespace qav::files
