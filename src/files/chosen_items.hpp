#pragma once
// A dialog's chosen item is a local path or a URL; only local paths and "file" URLs are usable.
#include <filesystem>
#include <optional>

namespace qav::files {

// The local path an item names; nullopt for a URL that does not convert to one.
std::optional<std::filesystem::path> local_path_of(const std::filesystem::path& item);

}  // namespace qav::files
