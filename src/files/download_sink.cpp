#include "files/download_sink.hpp"

#include <algorithm>

#include "files/download_failure.hpp"

namespace qav::files {
namespace {

// Chunks are gathered into blocks this large: few writes, and blocks that are reused.
constexpr std::size_t block_size = 1u << 20;
constexpr std::size_t max_spare = DownloadSink::max_queued / block_size + 2;

}  // namespace

DownloadSink::DownloadSink(Post post, std::filesystem::path destination, std::uint64_t size_limit,
                           MakeDownloadTarget make_target)
    : post_(std::move(post)), destination_(std::move(destination)), size_limit_(size_limit),
      make_target_(std::move(make_target)) {}

std::shared_ptr<DownloadSink> DownloadSink::create(Post post, std::filesystem::path destination, std::uint64_t size_limit,
                                                   MakeDownloadTarget make_target) {
    return std::shared_ptr<DownloadSink>(
        new DownloadSink(std::move(post), std::move(destination), size_limit, std::move(make_target)));
}

DownloadSink::Outcome DownloadSink::expect(std::optional<std::uint64_t> declared_length) const {
    if (declared_length && *declared_length > size_limit_) return std::unexpected(std::string(download_too_big));
    return {};
}

std::expected<bool, std::string> DownloadSink::write(std::span<const std::uint8_t> chunk) {
    if (chunk.size() > size_limit_ - received_) return std::unexpected(std::string(download_too_big));
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        if (failure_) return std::unexpected(*failure_);
        if (queued_bytes_ >= max_queued) {
            full_ = true;
            return false;
        }
        queue(chunk);
        start = start_job();
    }
    received_ += chunk.size();
    if (start) post_([self = shared_from_this()] { self->run(); });
    return true;
}

void DownloadSink::queue(std::span<const std::uint8_t> chunk) {
    if (queued_.empty() || queued_.back().capacity() - queued_.back().size() < chunk.size()) {
        std::vector<std::uint8_t> block;
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        }
        block.reserve(std::max(block_size, chunk.size()));
        queued_.push_back(std::move(block));
    }
    queued_.back().insert(queued_.back().end(), chunk.begin(), chunk.end());
    queued_bytes_ += chunk.size();
}

bool DownloadSink::start_job() {
    if (working_) return false;
    working_ = true;
    return true;
}

void DownloadSink::on_room(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void DownloadSink::finish(Outcome received, shell::Done<Outcome> done) {
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        received_all_ = std::move(received);
        done_ = std::move(done);
        start = start_job();
    }
    if (start) post_([self = shared_from_this()] { self->run(); });
}

bool DownloadSink::abandon() {
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        if (committing_) return false;
        abandoned_ = true;
        wake_ = nullptr;
        start = start_job();
    }
    if (start) post_([self = shared_from_this()] { self->run(); });
    return true;
}

// Counts the blocks written, keeps them for reuse, and wakes a transfer that waits for room (or
// must learn that a write failed).
void DownloadSink::settle(Blocks& written, std::optional<std::string> failure) {
    for (auto& block : written) {
        queued_bytes_ -= block.size();
        block.clear();
        if (spare_.size() < max_spare) spare_.push_back(std::move(block));
    }
    if (failure && !failure_) {
        failure_ = std::move(failure);
        queued_.clear();  // nothing more is written
        queued_bytes_ = 0;
    }
    if (full_ && (queued_bytes_ < max_queued || failure_)) {
        full_ = false;
        // Under the lock, so that a wake cleared by its owner is never called afterwards.
        if (wake_) wake_();
    }
}

void DownloadSink::run() {
    Blocks blocks;
    bool skip = false;
    {
        std::lock_guard lock(mutex_);
        blocks.swap(queued_);
        skip = abandoned_ || failure_;
    }
    std::optional<std::string> failure;
    if (!skip) failure = write_out(blocks);
    bool again = false;
    {
        std::lock_guard lock(mutex_);
        settle(blocks, std::move(failure));
        if (!queued_.empty() && !abandoned_ && !failure_) {
            again = true;
        } else if (!abandoned_ && !received_all_) {
            working_ = false;  // the next chunk starts another job
            return;
        }
    }
    if (again) return post_([self = shared_from_this()] { self->run(); });
    end();
}

std::optional<std::string> DownloadSink::write_out(const Blocks& blocks) {
    for (const auto& block : blocks) {
        {
            // Given up meanwhile: the rest is not worth the wait on a slow disk.
            std::lock_guard lock(mutex_);
            if (abandoned_) return std::nullopt;
        }
        if (!file_) {
            auto made = make_target_(destination_);
            if (!made) return made.error().text();
            file_ = std::move(*made);
        }
        if (auto written = file_->write(block); !written) return written.error().text();
    }
    return std::nullopt;
}

DownloadSink::Outcome DownloadSink::put_in_place() {
    if (!file_) {  // an empty body
        auto made = make_target_(destination_);
        if (!made) return std::unexpected(made.error().text());
        file_ = std::move(*made);
    }
    if (auto synced = file_->sync_and_close(); !synced) return std::unexpected(synced.error().text());
    {
        // Given up while it was flushed: the destination keeps what it had. From here on a cancel
        // waits for the rename and reports what it did.
        std::lock_guard lock(mutex_);
        if (abandoned_) return std::unexpected(std::string(download_cancelled));
        committing_ = true;
    }
    if (auto replaced = file_->replace(destination_); !replaced) return std::unexpected(replaced.error().text());
    return {};
}

// The last job: the file put in place or removed, then the outcome handed on.
void DownloadSink::end() {
    Outcome outcome;
    shell::Done<Outcome> done;
    {
        std::lock_guard lock(mutex_);
        done = std::move(done_);
        if (abandoned_) outcome = std::unexpected(std::string(download_cancelled));
        else if (!*received_all_) outcome = *received_all_;
        else if (failure_) outcome = std::unexpected(*failure_);
    }
    if (outcome) outcome = put_in_place();
    file_.reset();  // removes what did not take the destination's place
    if (done) done(std::move(outcome));
}

}  // namespace qav::files
