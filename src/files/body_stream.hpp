#pragma once
// The bytes of an upload's body, handed out piece by piece as the HTTP client asks for them: the
// form's head, the last part's data (a picked file read chunk by chunk, or text in memory), the
// tail. A file is never held in memory. fill() runs on the network thread (a chunk's read from a
// local file is the only wait it makes there).
#include <atomic>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "files/multipart.hpp"
#include "files/picked.hpp"
#include "files/progress.hpp"

namespace qav::files {

inline constexpr std::size_t upload_chunk = 256 * 1024;

struct StreamError {
    std::string text;
};

class BodyStream {
public:
    // Streams data_length bytes of the open file, checking cancel before every chunk and reporting
    // progress after it.
    BodyStream(const FormBody& form, platform::ReadFile& file, shell::CancelToken cancel, Progress progress);
    // Streams text held in memory (its length is the form's data_length).
    BodyStream(const FormBody& form, std::string_view text);

    // Fills the start of into with the next bytes of one segment; 0 at the end of the body.
    std::expected<std::size_t, StreamError> fill(std::span<std::uint8_t> into);
    // The body's last byte has been handed to the HTTP client; from any thread.
    bool handed_over() const { return handed_over_; }

private:
    std::expected<std::size_t, StreamError> fill_from_file(std::span<std::uint8_t> into);
    std::size_t copy(std::string_view from, std::span<std::uint8_t> into);

    const FormBody& form_;
    platform::ReadFile* file_ = nullptr;
    std::string_view text_;
    shell::CancelToken cancel_;
    Progress progress_;
    std::uint64_t head_sent_ = 0, data_sent_ = 0, tail_sent_ = 0;
    std::atomic<bool> handed_over_{false};
};

}  // namespace qav::files
