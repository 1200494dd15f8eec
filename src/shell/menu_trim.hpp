#pragma once
// The web view's own right-click menu, cut down to what fits an application: Back, Forward, Stop,
// Reload and the like act on the app as if it were a web page, so only editing and copying stay
// (and the inspector in test builds). Each backend says what its entries are; the rule is here.
#include <cstddef>
#include <span>
#include <vector>

namespace qav::shell {

enum class MenuEntry { kept, dropped, separator };

// The positions to remove, in ascending order: every dropped entry, and the separators left at the
// ends or side by side once those are gone.
std::vector<std::size_t> entries_to_remove(std::span<const MenuEntry> entries);

}  // namespace qav::shell
