#pragma once
// Turning bytes of unknown encoding into UTF-8 text without losing the readable parts.
#include <string>
#include <string_view>

namespace qav::platform {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD (one replacement per maximal
// invalid subpart, the usual convention).
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// ISO-8859-1 bytes as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace qav::platform
