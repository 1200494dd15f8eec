#pragma once
// The largest files the node takes, checked before anything is sent.
#include <cstdint>
#include <optional>
#include <string>

namespace qav::files {

inline constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
inline constexpr std::uint64_t video_limit = 8 * gib;
inline constexpr std::uint64_t post_limit = 5 * gib;
// Room for the form around the file, so a file just under a limit is not refused by the node.
inline constexpr std::uint64_t form_allowance = 65'536;

// The message for a file over its limit, or nothing.
std::optional<std::string> size_limit_failure(std::uint64_t size, bool is_video);

}  // namespace qav::files
