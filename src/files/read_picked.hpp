#pragma once
// Reading a picked file for the page, whole under a size limit the caller chooses, or only its start.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "files/picked.hpp"
#include "shell/runtime.hpp"
#include "shell/task.hpp"

namespace qav::files {

enum class ReadPart { whole, start };

// The file's bytes, in shared memory so a large reply reaches the page without another copy. Read
// whole, a file over max_bytes is refused before any byte is read, and one that grows past the limit
// while it is read is refused after at most max_bytes + 1 bytes. Read from its start, a file gives
// its first max_bytes bytes (all of it when smaller), whatever its size. The open and the read run
// on the blocking pool.
shell::Task<std::expected<shell::SharedBytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes,
            ReadPart part = ReadPart::whole);

// Reads from the file's current position to its end, but never more than max_bytes + 1 bytes in
// all.
std::expected<shell::SharedBytes, platform::OsError> read_bounded(platform::ReadFile& file, std::uint64_t max_bytes);

// Reads from the file's current position until its end or `limit` bytes, whichever comes first.
std::expected<shell::SharedBytes, platform::OsError> read_up_to(platform::ReadFile& file, std::uint64_t limit);

}  // namespace qav::files
