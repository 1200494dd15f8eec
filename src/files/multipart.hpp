#pragma once
// A multipart/form-data body (RFC 7578, CRLF line ends) whose last part's data is streamed: the
// form is held in memory around that data, so its exact length is known before anything is sent.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qav::files {

struct FormBody {
    std::string boundary;
    std::string head;              // every part before the last one's data, and that part's header
    std::uint64_t data_length = 0; // the last part's data, supplied while sending
    std::string tail;              // the end of the last part and the closing boundary

    std::uint64_t content_length() const { return head.size() + data_length + tail.size(); }
    std::string content_type() const { return "multipart/form-data; boundary=" + boundary; }
};

class FormBuilder {
public:
    explicit FormBuilder(std::string boundary);

    // A part with no file name and no content type.
    FormBuilder& text(std::string_view name, std::string_view value);
    FormBuilder& file(std::string_view name, std::string_view file_name, std::string_view content_type,
                      std::span<const std::uint8_t> data);
    // Ends the form with a file part whose data_length bytes are streamed between head and tail.
    FormBody finish(std::string_view name, std::string_view file_name, std::string_view content_type,
                    std::uint64_t data_length);  // leaves the builder empty

private:
    void file_header(std::string_view name, std::string_view file_name, std::string_view content_type);

    std::string boundary_;
    std::string head_;
};

// Four random 64-bit numbers as 16 lowercase hex digits each, joined by "-".
std::string random_boundary();

// The name without carriage returns, line feeds and double quotes, or "upload.bin" if nothing is
// left: what stands between the quotes of a part's filename parameter.
std::string clean_file_name(std::string_view name);

}  // namespace qav::files
