/*
 * Builds multipart/form-data bodies. FormBuilder appends each part's boundary line,
 * Content-Disposition header and data to one head string. finish adds only the last file part's
 * header and returns that head with the closing tail, so the caller streams the data in between.
 * random_boundary makes the separator from random numbers, and clean_file_name removes what would
 * end a quoted filename or a header line.
 */
#include "files/multipart.hpp"

#include <cstdio>
#include <random>

namespace qav::files {
namespace {

// The file name between double quotes, a backslash written as two.
std::string quoted_file_name(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // Only the backslash is escaped here; every other character is copied as it stands.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

FormBuilder::FormBuilder(std::string boundary) : boundary_(std::move(boundary)) {}

FormBuilder& FormBuilder::text(std::string_view name, std::string_view value) {
    head_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
    head_ += value;
    head_ += "\r\n";
    return *this;
}

void FormBuilder::file_header(std::string_view name, std::string_view file_name, std::string_view content_type) {
    head_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + std::string(name) +
             "\"; filename=" + quoted_file_name(file_name) + "\r\nContent-Type: " + std::string(content_type) +
             "\r\n\r\n";
}

FormBuilder& FormBuilder::file(std::string_view name, std::string_view file_name, std::string_view content_type,
                               std::span<const std::uint8_t> data) {
    file_header(name, file_name, content_type);
    head_.append(reinterpret_cast<const char*>(data.data()), data.size());
    head_ += "\r\n";
    return *this;
}

FormBody FormBuilder::finish(std::string_view name, std::string_view file_name, std::string_view content_type,
                             std::uint64_t data_length) {
    file_header(name, file_name, content_type);
    // The tail opens with the CRLF that ends the streamed data, then the boundary with two dashes
    // before and after it.
    return FormBody{boundary_, std::move(head_), data_length, "\r\n--" + boundary_ + "--\r\n"};
}

std::string random_boundary() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> any;
    std::string out;
    for (int i = 0; i < 4; ++i) {
        char part[17];
        // Each value prints as exactly 16 hex digits, zero-padded, so every boundary is 4 × 16 + 3
        // = 67 characters long.
        std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(any(device)));
        if (i > 0) out += '-';
        out += part;
    }
    return out;
}

std::string clean_file_name(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '\r' && c != '\n' && c != '"') out += c;
    // An empty name, or one made only of removed characters such as "\r\n", gives "upload.bin".
    return out.empty() ? "upload.bin" : out;
}

}  // namespace qav::files
