#pragma once
// A file's bytes read a few chunks ahead on the blocking pool, for a reader on the network thread
// that must never wait for the disk: a slow or hung file system (a network share, a USB stick, a
// cloud mount) then stalls only this file's transfer, never the loop that runs every other one.
//
// Held by shared_ptr: a read stuck in the file system keeps what it uses alive until it returns,
// whenever its reader went away.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/services.hpp"
#include "shell/task.hpp"

namespace qav::files {

class ReadAhead : public std::enable_shared_from_this<ReadAhead> {
public:
    using Post = std::function<void(shell::Work)>;  // runs a job on the blocking pool
    static constexpr std::size_t chunk = 256 * 1024;
    static constexpr std::size_t chunks = 4;

    // Starts reading length bytes of file from its current position.
    static std::shared_ptr<ReadAhead> start(Post post, std::shared_ptr<platform::ReadFile> file, std::uint64_t length);

    // Copies what has been read into the start of into: the count, 0 while nothing is read yet (then
    // the wake set with on_ready runs once something is, or the reading failed), or the failure's
    // text once everything read before it has been taken. Never more than length in all.
    std::expected<std::size_t, std::string> take(std::span<std::uint8_t> into);
    // Sets, or with nullptr clears, what take's "nothing yet" waits for. It runs on the pool and
    // never after it was cleared.
    void on_ready(std::function<void()> wake);
    // No more reading: a read running now is the last, and its bytes are dropped.
    void stop();

private:
    struct Slot {
        std::vector<std::uint8_t> bytes;
        std::size_t filled = 0, taken = 0;
    };

    ReadAhead(Post post, std::shared_ptr<platform::ReadFile> file, std::uint64_t length);
    bool should_read() const;  // with the mutex held
    void read_one();           // a job on the pool: one chunk into the next free slot

    Post post_;
    std::shared_ptr<platform::ReadFile> file_;
    const std::uint64_t length_;

    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::size_t first_ = 0, ready_ = 0;  // the ring of slots read and not yet wholly taken
    std::uint64_t read_ = 0;             // bytes read from the file so far
    bool reading_ = false;               // a read job is posted or running
    bool waiting_ = false;               // take found nothing: wake when something comes
    bool stopped_ = false;
    std::string failure_;
    std::function<void()> wake_;
};

}  // namespace qav::files
