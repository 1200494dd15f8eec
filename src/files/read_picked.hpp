#pragma once
// Reading a picked file for the page, whole under a size limit the caller chooses, or only its start.
#include <cstdint>
#include <expected>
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
// the page without another copy), otherwise in the heap.
using ReadBytes = std::variant<shell::SharedBytes, shell::Bytes>;
std::uint64_t size_of(const ReadBytes& bytes);

// The file's bytes. Read whole, a file over max_bytes is refused before any byte is read, and one
// that grows past the limit while it is read is refused after at most max_bytes + 1 bytes. Read from
// its start, a file gives its first max_bytes bytes (all of it when smaller), whatever its size. The
// open and the read run on the blocking pool.
shell::Task<std::expected<ReadBytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes,
            ReadPart part = ReadPart::whole);

// Reads from the file's current position to its end, but never more than max_bytes + 1 bytes in
// all.
std::expected<ReadBytes, platform::OsError> read_bounded(platform::ReadFile& file, std::uint64_t max_bytes);

// Reads from the file's current position until its end or `limit` bytes, whichever comes first.
std::expected<ReadBytes, platform::OsError> read_up_to(platform::ReadFile& file, std::uint64_t limit);

}  // namespace qav::files
