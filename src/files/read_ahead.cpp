/*
 * Fills a ring of four 256 KiB slots from the file on the blocking pool while take drains them on
 * the reader's thread. All ring state (first_, ready_, read_, reading_, waiting_, stopped_,
 * failure_, wake_) is guarded by mutex_. At most one read job exists at a time: start posts the
 * first, and each take or finished read posts the next when should_read allows. A finished read
 * calls the wake set with on_ready if a take found nothing, and stop ends reading and drops the
 * bytes of a read in flight.
 */
#include "files/read_ahead.hpp"

#include <algorithm>
#include <cstring>

namespace qav::files {

ReadAhead::ReadAhead(Post post, std::shared_ptr<platform::ReadFile> file, std::uint64_t length)
    : post_(std::move(post)), file_(std::move(file)), length_(length), slots_(chunks) {}

std::shared_ptr<ReadAhead> ReadAhead::start(Post post, std::shared_ptr<platform::ReadFile> file, std::uint64_t length) {
    std::shared_ptr<ReadAhead> ahead(new ReadAhead(std::move(post), std::move(file), length));
    // Nothing to read, so no job is posted.
    if (length == 0) return ahead;
    ahead->reading_ = true;
    // The job holds its own shared_ptr, so the object outlives a reader that lets go of it.
    ahead->post_([ahead] { ahead->read_one(); });
    return ahead;
}

bool ReadAhead::should_read() const {
    // reading_ keeps this to one job at a time; no job once stopped or failed, once all length
    // bytes are read, or while all four slots still hold untaken bytes.
    return !reading_ && !stopped_ && failure_.empty() && read_ < length_ && ready_ < slots_.size();
}

std::expected<std::size_t, std::string> ReadAhead::take(std::span<std::uint8_t> into) {
    std::size_t n = 0;
    bool read_more = false;
    {
        std::lock_guard lock(mutex_);
        while (ready_ > 0 && n < into.size()) {
            Slot& slot = slots_[first_];
            // Copies across slots in ring order, resuming a slot at its taken offset: into of 300
            // KiB with a full first slot takes 256 KiB, frees that slot, then 44 KiB of the next,
            // which keeps taken at 44 KiB.
            std::size_t k = std::min(slot.filled - slot.taken, into.size() - n);
            std::memcpy(into.data() + n, slot.bytes.data() + slot.taken, k);
            slot.taken += k;
            n += k;
            if (slot.taken == slot.filled) {
                first_ = (first_ + 1) % slots_.size();
                --ready_;
            }
        }
        // The failure is reported only when this call copied nothing, so every byte read before it
        // reaches the reader first.
        if (n == 0 && !failure_.empty()) return std::unexpected(failure_);
        // Marks the reader as waiting, so the next finished read calls the wake.
        if (n == 0) waiting_ = true;
        // Taking may have freed a slot, so reading restarts here; reading_ is set under the lock
        // so that a finished read cannot post a second job.
        read_more = should_read();
        if (read_more) reading_ = true;
    }
    if (read_more) post_([self = shared_from_this()] { self->read_one(); });
    return n;
}

void ReadAhead::on_ready(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void ReadAhead::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    // read_one calls the wake under this same lock, so once stop returns the wake is never called.
    wake_ = nullptr;
}

void ReadAhead::read_one() {
    Slot* slot = nullptr;
    std::size_t want = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        // The slot after the ready ones: take never touches it until it is counted ready.
        slot = &slots_[(first_ + ready_) % slots_.size()];
        // The last chunk may be shorter: a length of 600 KiB reads 256, 256 and then 88 KiB.
        want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, length_ - read_));
    }
    // A slot's buffer is allocated on its first use only.
    if (slot->bytes.empty()) slot->bytes.resize(chunk);
    // Read outside the lock, so take keeps running while the disk blocks.
    auto n = file_->read(std::span(slot->bytes).first(want));
    bool read_more = false;
    {
        std::lock_guard lock(mutex_);
        // Stopped during the read: its bytes are dropped and no wake runs.
        if (stopped_) return;
        if (!n) {
            failure_ = n.error().text();
        } else if (*n == 0) {
            // A file that shrank would leave the node waiting for bytes that never come.
            failure_ = "the file became shorter while it was being sent";
        } else {
            // A short read is kept as it is; read_ grows by what came, and the next job asks for
            // the rest.
            slot->filled = *n;
            slot->taken = 0;
            ++ready_;
            read_ += *n;
        }
        // Cleared before should_read, or it would always refuse the next job.
        reading_ = false;
        read_more = should_read();
        if (read_more) reading_ = true;
        // Under the lock, so that a wake cleared by its owner is never called afterwards.
        if (waiting_ && wake_) {
            waiting_ = false;
            wake_();
        }
    }
    if (read_more) post_([self = shared_from_this()] { self->read_one(); });
}

}  // namespace qav::files
