#pragma once

#include <filesystem>
#include <string>

namespace qav {
// The image type of a file by its first bytes ("jpg", "png", "gif", "webp"),
// or empty when it is not one of those.
std::string sniff_image(const std::filesystem::path& p);
std::string mime_for_ext(std::string_view ext);
}  // namespace qav
