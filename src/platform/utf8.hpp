#pragma once
// Turning bytes of unknown encoding into UTF-8 text without losing the readable parts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qav::platform {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD (one replacement per maximal
// invalid subpart, the usual convention).
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// One step through UTF-8 at a byte offset: the code point there and the bytes it takes, or no code
// point and the length of the maximal invalid subpart (so a caller replacing invalid input counts
// it as lossy_utf8 does).
struct Utf8Step {
    std::optional<char32_t> code_point;
    std::size_t length;
};
Utf8Step utf8_step(std::string_view bytes, std::size_t at);

// ISO-8859-1 bytes as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace qav::platform
