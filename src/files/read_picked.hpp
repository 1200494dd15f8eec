#pragma once
// Reading a whole picked file for the page, under a size limit the caller chooses.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "files/picked.hpp"
#include "shell/runtime.hpp"
#include "shell/task.hpp"

namespace qav::files {

// The file's bytes, in shared memory so a large reply reaches the page without another copy. A
// file over max_bytes is refused before any byte is read; one that grows past the limit while it is
// read is refused after at most max_bytes + 1 bytes. The open and the read run on the blocking pool.
shell::Task<std::expected<shell::SharedBytes, std::string>>
read_picked(Picked& picked, shell::Runtime& runtime, std::string id, std::uint64_t max_bytes);

// Reads from the file's current position to its end, but never more than max_bytes + 1 bytes in
// all.
std::expected<shell::SharedBytes, platform::OsError> read_bounded(platform::ReadFile& file, std::uint64_t max_bytes);

}  // namespace qav::files
