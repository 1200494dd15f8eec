#pragma once
// The characters the file-name rules keep as letters and digits: Unicode's Alphabetic property, or
// a number of any kind (decimal digit, letter number, other number), from a table generated once
// from ICU (tools/alphanumeric_table.cpp), so that every system agrees.
#include <cstddef>
#include <string_view>

namespace qav::files {

struct CodePointRange {
    char32_t first, last;  // both included
};

extern const CodePointRange alphanumeric_ranges[];  // sorted, disjoint, not adjacent
extern const std::size_t alphanumeric_range_count;
extern const std::string_view alphanumeric_unicode_version;

bool is_alphanumeric(char32_t c);

}  // namespace qav::files
