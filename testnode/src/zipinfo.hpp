// Counts the files and programs in a zip archive from its central directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qav {

struct ZipInfo {
  uint64_t files = 0;
  uint64_t programs = 0;
};

// nullopt when the file is not a readable zip archive (ZIP64 included).
std::optional<ZipInfo> read_zip_info(const std::filesystem::path& p);

}  // namespace qav
