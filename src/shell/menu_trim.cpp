/*
 * Lists the menu positions to delete in one pass: every dropped entry, plus each separator that
 * would stand first, last or next to another once those are gone. A separator is held as pending
 * until a kept entry confirms it; a dropped entry does not clear it, so [kept, separator, dropped,
 * separator, kept] removes 2 and 3.
 */
#include "shell/menu_trim.hpp"

#include <algorithm>

namespace qav::shell {

std::vector<std::size_t> entries_to_remove(std::span<const MenuEntry> entries) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> removed;
    bool separator_allowed = false;
    std::size_t pending_separator = none;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        switch (entries[i]) {
        case MenuEntry::separator:
            // One separator between kept entries at most, and none at the ends.
            if (!separator_allowed || pending_separator != none) removed.push_back(i);
            else pending_separator = i;
            break;
        case MenuEntry::dropped:
            removed.push_back(i);
            break;
        case MenuEntry::kept:
            separator_allowed = true;
            pending_separator = none;
            break;
        }
    }
    // The trailing separator has a smaller index than entries pushed after it, so the list is
    // sorted again: [kept, separator, dropped] gives [2], then [2, 1], then [1, 2].
    if (pending_separator != none) {
        removed.push_back(pending_separator);
        std::ranges::sort(removed);
    }
    return removed;
}

}  // namespace qav::shell
