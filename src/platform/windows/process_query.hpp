#pragma once
// The Windows process-list query for the OneDrive client: "tasklist" with these five arguments,
// passed separately and started without a console window.
#include <array>
#include <cstdint>
#include <string_view>

namespace qav::platform {

inline constexpr std::string_view process_query_program = "tasklist";
inline constexpr std::array<std::string_view, 5> process_query_arguments = {
    "/FI", "IMAGENAME eq OneDrive.exe", "/NH", "/FO", "CSV"};
inline constexpr std::uint32_t create_no_window = 0x08000000;

}  // namespace qav::platform
