#pragma once
// The bytes of an upload's body, handed out piece by piece as the HTTP client asks for them: the
// form's head, the last part's data (a picked file read a few chunks ahead on the blocking pool, or
// text in memory), the tail. A file is never held in memory. fill() runs on the network thread and
// never waits: data not read yet is "not ready", and the stream's wake says when it is.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/multipart.hpp"
#include "files/picked.hpp"
#include "files/progress.hpp"
#include "files/read_ahead.hpp"

namespace qav::files {

inline constexpr std::size_t upload_chunk = ReadAhead::chunk;
// What fill() gives while the file's next bytes are still being read.
inline constexpr std::size_t not_ready = std::numeric_limits<std::size_t>::max();

struct StreamError {
    std::string text;
};

class BodyStream {
public:
    // Streams data_length bytes read ahead from a file, checking cancel before every chunk and
    // reporting progress (the bytes handed over) after it.
    BodyStream(const FormBody& form, std::shared_ptr<ReadAhead> file, shell::CancelToken cancel, Progress progress);
    // Streams text held in memory (its length is the form's data_length).
    BodyStream(const FormBody& form, std::string_view text);
    ~BodyStream();  // stops the reading ahead
    BodyStream(const BodyStream&) = delete;
    BodyStream& operator=(const BodyStream&) = delete;

    // Fills the start of into with the next bytes of one segment; 0 at the end of the body,
    // not_ready while the file's next bytes are being read.
    std::expected<std::size_t, StreamError> fill(std::span<std::uint8_t> into);
    // Sets, or with nullptr clears, the wake that follows a not_ready; it runs on another thread.
    void on_ready(std::function<void()> wake);
    // The body's last byte has been handed to the HTTP client; from any thread.
    bool handed_over() const { return handed_over_; }

private:
    std::expected<std::size_t, StreamError> fill_from_file(std::span<std::uint8_t> into);
    std::size_t copy(std::string_view from, std::span<std::uint8_t> into);

    const FormBody& form_;
    std::shared_ptr<ReadAhead> file_;
    std::string_view text_;
    shell::CancelToken cancel_;
    Progress progress_;
    std::uint64_t head_sent_ = 0, data_sent_ = 0, tail_sent_ = 0;
    std::atomic<bool> handed_over_{false};
};

}  // namespace qav::files
