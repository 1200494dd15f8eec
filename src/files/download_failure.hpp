#pragma once
// What a failed download says to the user.
#include <cstddef>
#include <string>
#include <string_view>

namespace qav::files {

inline constexpr std::string_view download_too_big = "This download is too big.";
inline constexpr std::string_view download_cancelled = "Download cancelled.";

// The most of a failed answer's body that is read: enough for any error object a node sends, and
// no more, whatever the server sends instead.
inline constexpr std::size_t error_body_limit = 64 * 1024;

// For an answer outside 200-299: its JSON "detail" when that is a text, else
// "Download failed (HTTP {status})."
std::string http_failure_text(long status, std::string_view body);

}  // namespace qav::files
