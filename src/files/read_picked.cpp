#include "files/read_picked.hpp"

#include <algorithm>
#include <limits>

#include "platform/pipe_copy.hpp"
#include "shell/runtime.hpp"

namespace qav::files {
namespace {

// Up to this size a reply travels in the answer itself, which costs less than a pipe.
constexpr std::uint64_t pipe_above = 64 * 1024;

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

// max_bytes + 1 without wrapping around at the top of the range: one byte past the limit shows that
// a file grew over it.
std::uint64_t past_limit(std::uint64_t max_bytes) {
    return max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1;
}

std::string over_limit(std::uint64_t max_bytes) { return "file is over the " + std::to_string(max_bytes) + " limit"; }

// Reads the open file into the page's pipe on the blocking pool; the pipe is closed (the page sees
// the end of the bytes) when the copy ends, before the result is known to anyone.
shell::Task<std::expected<ReadBytes, std::string>> send_to_page(shell::Runtime& runtime, OpenPicked& opened,
                                                                shell::PagePipe& pipe, std::uint64_t max_bytes,
                                                                const ToPage& to_page) {
    std::uint64_t id = pipe.id();
    auto copied = co_await runtime.blocking([&] {
        auto file = std::move(opened.file);
        auto into = std::move(pipe);
        return platform::copy_to_pipe(file->descriptor(), into.descriptor(),
                                      {past_limit(max_bytes), page_stall_limit, to_page.after_step});
    });
    if (!copied && copied.error().kind == platform::PipeCopyFailure::Kind::read)
        co_return std::unexpected(copied.error().error.text());
    if (!copied) co_return std::unexpected(std::string(not_delivered));
    if (*copied > max_bytes) co_return std::unexpected(over_limit(max_bytes));
    co_return shell::SentToPage{id, *copied};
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
    return read_up_to(file, past_limit(max_bytes));
}

shell::Task<std::expected<ReadBytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes, ReadPart part,
            ToPage to_page) {
    auto entry = lookup_picked(picked, id);
    if (!entry) co_return std::unexpected(entry.error());
    // Opening a cloud placeholder may wait for its client: not on a worker.
    auto opened = co_await runtime.blocking([&] { return open_picked(picked, *entry); });
    if (!opened) co_return std::unexpected(opened.error());
    const bool whole = part == ReadPart::whole;
    if (whole && opened->size > max_bytes)
        co_return std::unexpected("file is " + std::to_string(opened->size) + " bytes, over the " +
                                  std::to_string(max_bytes) + " limit");
    if (whole && to_page.open && opened->size > pipe_above && opened->file->descriptor() >= 0) {
        // Announcing the bytes goes through the view, on the window's thread.
        auto pipe = co_await runtime.on_main([&] { return to_page.open(opened->size); });
        // Without a pipe (the view is gone, none could be made) the read takes the plain way.
        if (pipe) co_return co_await send_to_page(runtime, *opened, *pipe, max_bytes, to_page);
    }
    auto read = co_await runtime.blocking([&] {
        auto file = std::move(opened->file);  // closed when the job ends, whatever the outcome
        return whole ? read_bounded(*file, max_bytes) : read_up_to(*file, max_bytes);
    });
    // Read errors carry only the system's text: the open already succeeded, so the cloud advice
    // would point at the wrong cause.
    if (!read) co_return std::unexpected(read.error().text());
    if (size_of(*read) > max_bytes) co_return std::unexpected(over_limit(max_bytes));
    co_return std::move(*read);
}

}  // namespace qav::files
