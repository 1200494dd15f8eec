#pragma once
// Copying a file into a pipe whose reader is another process (the page's), without ever waiting on
// that reader for good: a reader that is gone or stops taking bytes ends the copy.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>

#include "platform/os_error.hpp"

namespace qav::platform {

struct PipeCopyFailure {
    enum class Kind { read, reader_gone, reader_stalled };
    Kind kind;
    OsError error;  // for read: why the file could not be read
};

struct PipeCopy {
    std::uint64_t limit = 0;                 // copies at most this many bytes
    std::chrono::milliseconds stall_limit{}; // longest wait for the reader to make room
    // Told the bytes copied so far after each step, on the copying thread.
    std::function<void(std::uint64_t)> after_step;
    // False: through the copier's own memory from the start, as for file systems that refuse the
    // kernel's copy (tests take this path on purpose).
    bool kernel_copy = true;
};

// Copies from the file's current position into the pipe's write end until the end of the file or
// copy.limit bytes, whichever comes first; gives the count copied.
std::expected<std::uint64_t, PipeCopyFailure> copy_to_pipe(int file, int pipe, const PipeCopy& copy);

}  // namespace qav::platform
