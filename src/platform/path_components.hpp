#pragma once
// Comparing paths component by component, for either path style, so the Windows rules (drive
// letters without regard to case, both separators) are exercised on any machine.
#include <string>
#include <string_view>
#include <vector>

namespace qav::platform {

enum class PathStyle { posix, windows };

// The components of a path: the root ("/", or a drive such as "C:" followed by "\") and then each
// name; empty names and "." in the middle are dropped, as the system's own path parser does.
std::vector<std::string> path_components(std::string_view path, PathStyle style);

// True when every component of folder equals the path's component at the same position: a drive
// letter compared without regard to case, every other component exactly. "OneDrive2" does not
// start with "OneDrive".
bool starts_with_folder(std::string_view path, std::string_view folder, PathStyle style);

}  // namespace qav::platform
