#pragma once
// What a cloud storage client's placeholders look like to the rest of the system: the file
// attribute bits of a file whose data is (partly) not on this computer, and the error codes the
// system reports when the client cannot bring such a file down.
#include <cstdint>

namespace qav::platform {

inline constexpr std::uint32_t attribute_offline = 0x1000;
inline constexpr std::uint32_t attribute_recall_on_open = 0x40000;
inline constexpr std::uint32_t attribute_recall_on_data_access = 0x400000;

// Any of these bits means reading the file makes its cloud client download it.
inline constexpr std::uint32_t online_only_mask =
    attribute_offline | attribute_recall_on_open | attribute_recall_on_data_access;

inline constexpr bool is_online_only(std::uint32_t attributes) { return (attributes & online_only_mask) != 0; }

// The cloud-file error codes of the system: 358 to 404 and 426 (cloud file provider not running).
inline constexpr bool is_cloud_file_error(int code) { return (code >= 358 && code <= 404) || code == 426; }

}  // namespace qav::platform
