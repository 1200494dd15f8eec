#pragma once
// Handing things to the desktop: a URL to its default handler, a file to its folder's window.
#include <expected>
#include <filesystem>
#include <string>

namespace qav::platform {

std::expected<void, std::string> open_with_default_handler(const std::string& url);
std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file);

}  // namespace qav::platform
