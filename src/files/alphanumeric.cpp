/*
 * Binary-searches the sorted range table for the last range starting at or below c, then checks
 * that c falls inside it.
 */
#include "files/alphanumeric.hpp"

#include <algorithm>
#include <span>

namespace qav::files {

bool is_alphanumeric(char32_t c) {
    std::span ranges(alphanumeric_ranges, alphanumeric_range_count);
    auto after = std::ranges::upper_bound(ranges, c, {}, &CodePointRange::first);
    return after != ranges.begin() && c <= std::prev(after)->last;
}

}  // namespace qav::files
