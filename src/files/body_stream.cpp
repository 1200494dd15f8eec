/*
 * Hands out the body as three segments in order: the form's head, then the data, then the tail.
 * Each segment keeps its own counter, and one fill call copies from just one segment. Data comes
 * from text in memory, or through fill_from_file from whatever the read-ahead has ready. The
 * destructor stops the read-ahead.
 */
#include "files/body_stream.hpp"

#include <algorithm>
#include <cstring>

namespace qav::files {

BodyStream::BodyStream(const FormBody& form, std::shared_ptr<ReadAhead> file, shell::CancelToken cancel,
                       Progress progress)
    : form_(form), file_(std::move(file)), cancel_(std::move(cancel)), progress_(std::move(progress)) {}

BodyStream::BodyStream(const FormBody& form, std::string_view text) : form_(form), text_(text) {}

BodyStream::~BodyStream() {
    if (file_) file_->stop();
}

void BodyStream::on_ready(std::function<void()> wake) {
    if (file_) file_->on_ready(std::move(wake));
}

std::size_t BodyStream::copy(std::string_view from, std::span<std::uint8_t> into) {
    std::size_t n = std::min(from.size(), into.size());
    std::memcpy(into.data(), from.data(), n);
    return n;
}

std::expected<std::size_t, StreamError> BodyStream::fill(std::span<std::uint8_t> into) {
    if (into.empty()) return 0;
    // A call never crosses a segment boundary, so a short count is normal. The body ends only when
    // the tail copy returns 0.
    if (head_sent_ < form_.head.size()) {
        std::size_t n = copy(std::string_view(form_.head).substr(head_sent_), into);
        head_sent_ += n;
        return n;
    }
    if (data_sent_ < form_.data_length) {
        if (file_) return fill_from_file(into);
        std::size_t n = copy(text_.substr(data_sent_), into);
        data_sent_ += n;
        return n;
    }
    std::size_t n = copy(std::string_view(form_.tail).substr(tail_sent_), into);
    tail_sent_ += n;
    // Set as soon as the last tail byte is copied, even if into had room to spare. An empty tail
    // sets it on the first call after the data.
    if (tail_sent_ == form_.tail.size()) handed_over_ = true;
    return n;
}

std::expected<std::size_t, StreamError> BodyStream::fill_from_file(std::span<std::uint8_t> into) {
    if (cancel_.cancelled()) return std::unexpected(StreamError{"cancelled"});
    // Never past the declared length: a file that grew since its size was taken must not put
    // more bytes on the wire than the Content-Length announced.
    std::uint64_t remaining = form_.data_length - data_sent_;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, into.size()));
    auto n = file_->take(into.first(want));
    if (!n) return std::unexpected(StreamError{n.error()});
    // A take of 0 means no bytes are read yet. It is reported as not_ready so the caller waits for
    // the wake, since returning 0 would end the body.
    if (*n == 0) return not_ready;
    data_sent_ += *n;
    // Runs after every chunk with the running total against the declared length, for example 65536
    // of 1048576 after the first 64 KiB.
    progress_(data_sent_, form_.data_length);
    return *n;
}

}  // namespace qav::files
