#include "platform/pipe_copy.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace qav::platform {
namespace {

// One step moves at most this much, so a step's wait and the hook's view stay fine-grained.
constexpr std::size_t step_size = 1 << 20;

using Failure = std::unexpected<PipeCopyFailure>;

Failure failed(PipeCopyFailure::Kind kind, int code) { return Failure(PipeCopyFailure{kind, os_error(code)}); }

// A reader that went away must show up as EPIPE here, not end the process. SIGPIPE goes to the
// writing thread, so it is held back on this thread only while the copy runs, and one that came
// is taken away before it is let through again: the process's own handling of it, which programs
// it starts inherit, stays as it was.
class BrokenPipesHeld {
public:
    BrokenPipesHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
        sigset_t pending;
        sigpending(&pending);
        already_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~BrokenPipesHeld() {
        timespec now{};
        if (!already_pending_)
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    BrokenPipesHeld(const BrokenPipesHeld&) = delete;
    BrokenPipesHeld& operator=(const BrokenPipesHeld&) = delete;

private:
    sigset_t pipe_, before_;
    bool already_pending_ = false;
};

// Waits until the pipe has room again; fails when its reader is gone or takes nothing in time.
std::expected<void, PipeCopyFailure> wait_for_room(int pipe, std::chrono::milliseconds limit) {
    pollfd watched{pipe, POLLOUT, 0};
    // One deadline for the whole wait, however often a signal interrupts it.
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        int n = poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return failed(PipeCopyFailure::Kind::reader_stalled, ETIMEDOUT);
        if (n < 0 || (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return failed(PipeCopyFailure::Kind::reader_gone, n < 0 ? errno : EPIPE);
        return {};
    }
}

// Writes all of `bytes`, waiting for room as needed.
std::expected<void, PipeCopyFailure> write_all(int pipe, const std::uint8_t* bytes, std::size_t size,
                                               std::chrono::milliseconds limit) {
    while (size > 0) {
        ssize_t n = write(pipe, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (auto room = wait_for_room(pipe, limit); !room) return room;
        } else if (n < 0 && errno != EINTR) {
            return failed(PipeCopyFailure::Kind::reader_gone, errno);
        }
    }
    return {};
}

// One step through our own memory, for files the kernel cannot splice from.
std::expected<std::size_t, PipeCopyFailure> copy_through_memory(int file, int pipe, std::size_t max,
                                                                std::chrono::milliseconds limit) {
    std::array<std::uint8_t, 64 * 1024> chunk;  // left unset: the read fills what is used
    for (;;) {
        ssize_t n = read(file, chunk.data(), std::min(max, chunk.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(PipeCopyFailure::Kind::read, errno);
        if (auto written = write_all(pipe, chunk.data(), static_cast<std::size_t>(n), limit); !written)
            return std::unexpected(written.error());
        return static_cast<std::size_t>(n);
    }
}

}  // namespace

std::expected<std::uint64_t, PipeCopyFailure> copy_to_pipe(int file, int pipe, const PipeCopy& copy) {
    BrokenPipesHeld held;
    // Every wait for the reader is ours (poll) and bounded, never one inside a write.
    if (int flags = fcntl(pipe, F_GETFL); flags < 0 || fcntl(pipe, F_SETFL, flags | O_NONBLOCK) < 0)
        return failed(PipeCopyFailure::Kind::reader_gone, errno);
    std::uint64_t done = 0;
    bool kernel_copies = copy.kernel_copy;
    while (done < copy.limit) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(copy.limit - done, step_size));
        ssize_t n;
        if (kernel_copies) {
            // Non-blocking on the pipe only: a full pipe comes back as EAGAIN, so the wait for the
            // reader is ours and bounded.
            n = splice(file, nullptr, pipe, nullptr, want, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        } else {
            auto moved = copy_through_memory(file, pipe, want, copy.stall_limit);
            if (!moved) return std::unexpected(moved.error());
            n = static_cast<ssize_t>(*moved);
        }
        if (n == 0) break;
        if (n > 0) {
            done += static_cast<std::uint64_t>(n);
            if (copy.after_step) copy.after_step(done);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            if (auto room = wait_for_room(pipe, copy.stall_limit); !room) return std::unexpected(room.error());
        } else if (errno == EPIPE) {
            return failed(PipeCopyFailure::Kind::reader_gone, EPIPE);
        } else if (errno == EINVAL && kernel_copies && done == 0) {
            kernel_copies = false;  // a file system without splice support
        } else {
            return failed(PipeCopyFailure::Kind::read, errno);
        }
    }
    return done;
}

}  // namespace qav::platform
