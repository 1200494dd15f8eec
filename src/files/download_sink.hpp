#pragma once
// The body of a download on its way to the destination: counted against the size limit as it
// arrives, queued, and written behind on the blocking pool (one job at a time, in order) to a
// temporary file of this download's own beside the destination (DownloadTarget), which is renamed
// over the destination only when complete and on disk. The network thread never waits for the
// disk: while the queue is full it is told to pause, and woken when there is room again. The
// temporary file is created with the first write; however the download ends short of the rename's
// success, nothing of it is left. A file already at the destination is touched only by that rename.
//
// Held by shared_ptr: a job stuck in a slow file system keeps what it uses alive until it returns,
// and then removes the file of a download that was given up meanwhile.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/download_target.hpp"
#include "shell/task.hpp"

namespace qav::files {

class DownloadSink : public std::enable_shared_from_this<DownloadSink> {
public:
    using Post = std::function<void(shell::Work)>;  // runs a job on the blocking pool
    using Outcome = std::expected<void, std::string>;
    static constexpr std::size_t max_queued = 4u << 20;  // written behind at most; beyond it the transfer pauses

    static std::shared_ptr<DownloadSink> create(Post post, std::filesystem::path destination, std::uint64_t size_limit,
                                                MakeDownloadTarget make_target = new_file_beside);

    // When the answer's head has arrived: a declared length over the limit is refused here.
    Outcome expect(std::optional<std::uint64_t> declared_length) const;
    // On the network thread, each chunk of the body as it arrives: true when queued, false when the
    // queue is full (offer the chunk again after the wake set with on_room). The first chunk past
    // the limit is refused, and so is every chunk once a write has failed, with the failure's text.
    std::expected<bool, std::string> write(std::span<const std::uint8_t> chunk);
    std::uint64_t received() const { return received_; }
    // Sets, or with nullptr clears, the wake that follows a full queue (or a failed write). It runs
    // on the pool and never after it was cleared.
    void on_room(std::function<void()> wake);

    // Once the body has ended: with received a success, what is queued is written and the file
    // flushed, closed and renamed over the destination; with a failure, the file is removed. done
    // gets the outcome (received's failure, or the file's) once nothing of a failure is left.
    void finish(Outcome received, shell::Done<Outcome> done);
    // Gives the download up at once (a cancel): no more writes, never renamed into place, and the
    // file removed as soon as no job is using it. Nobody waits for that. False, and nothing given
    // up, once the rename has begun: the destination may already be the new file, so the download's
    // outcome is the rename's, not a cancel.
    bool abandon();

private:
    using Blocks = std::deque<std::vector<std::uint8_t>>;

    DownloadSink(Post post, std::filesystem::path destination, std::uint64_t size_limit, MakeDownloadTarget make_target);
    void queue(std::span<const std::uint8_t> chunk);                        // with the mutex held
    bool start_job();                                                       // with the mutex held
    void settle(Blocks& written, std::optional<std::string> failure);       // with the mutex held
    void run();                                          // a job: writes what is queued, or ends
    std::optional<std::string> write_out(const Blocks& blocks);  // in a job
    Outcome put_in_place();                                      // in a job
    void end();                                                  // in a job

    Post post_;
    std::filesystem::path destination_;
    std::uint64_t size_limit_;
    MakeDownloadTarget make_target_;
    std::uint64_t received_ = 0;               // the network thread's own
    std::unique_ptr<DownloadTarget> file_;     // the running job's own

    std::mutex mutex_;
    Blocks queued_;
    std::size_t queued_bytes_ = 0;
    std::vector<std::vector<std::uint8_t>> spare_;  // written blocks kept for reuse
    bool working_ = false;  // a job is posted or running
    bool full_ = false;     // a chunk was refused for want of room: wake when there is some
    bool abandoned_ = false;
    bool committing_ = false;  // the rename has begun: too late to give up
    std::optional<std::string> failure_;  // a write's
    std::optional<Outcome> received_all_;  // finish was called with this
    shell::Done<Outcome> done_;
    std::function<void()> wake_;
};

}  // namespace qav::files
