#pragma once
// Handing things to the desktop: a URL to its default handler, a file to its folder's window.
#include <expected>
#include <filesystem>
#include <string>

namespace qav::platform {

std::expected<void, std::string> open_with_default_handler(const std::string& url);
std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file);
// The same without waiting: returns at once, and the outcome is not reported. Whatever answers
// (or fails to) is handled on the window's thread, in its event loop.
void show_in_folder_later(const std::filesystem::path& file);

}  // namespace qav::platform
