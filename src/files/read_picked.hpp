#pragma once
// Reading a picked file for the page, whole under a size limit the caller chooses, or only its start.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "files/picked.hpp"
#include "shell/reply.hpp"
#include "shell/runtime.hpp"
#include "shell/task.hpp"

namespace qav::files {

enum class ReadPart { whole, start };

// Bytes read from a file: in a memory file where the system offers one (a large reply then reaches
// the page without another copy), otherwise in the heap; or already sent into the page's pipe.
using ReadBytes = std::variant<shell::SharedBytes, shell::Bytes, shell::SentToPage>;
std::uint64_t size_of(const ReadBytes& bytes);

// The calling page's way to take a large whole file as it is read.
struct ToPage {
    shell::OpenPagePipe open;  // empty: the bytes come back in the result
    // Told the bytes sent so far after each step, on the blocking thread (tests slow the read down
    // or change the file here).
    std::function<void(std::uint64_t)> after_step;
};

// The page's reader may leave a full pipe unread this long before the read is given up.
inline constexpr std::chrono::seconds page_stall_limit{30};
inline constexpr std::string_view not_delivered = "The reply's data could not be passed to the page. Please try again.";

// The file's bytes. Read whole, a file over max_bytes is refused before any byte is read, and one
// that grows past the limit while it is read is refused after at most max_bytes + 1 bytes. Read from
// its start, a file gives its first max_bytes bytes (all of it when smaller), whatever its size. The
// open and the read run on the blocking pool. A large whole file goes into the page's pipe when
// there is one, and the result only says how many bytes went.
shell::Task<std::expected<ReadBytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes,
            ReadPart part = ReadPart::whole, ToPage to_page = {});

// Reads from the file's current position to its end, but never more than max_bytes + 1 bytes in
// all.
std::expected<ReadBytes, platform::OsError> read_bounded(platform::ReadFile& file, std::uint64_t max_bytes);

// Reads from the file's current position until its end or `limit` bytes, whichever comes first.
std::expected<ReadBytes, platform::OsError> read_up_to(platform::ReadFile& file, std::uint64_t limit);

}  // namespace qav::files
