/*
 * Converts between paths and UTF-8 text, and lowercases UTF-8 text through the system's
 * invariant-locale mapping. The mapping works on UTF-16.
 */
#include "platform/text.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace qav::platform {

std::string path_text(const std::filesystem::path& path) { return narrow_lossy(path.native()); }

std::filesystem::path text_path(std::string_view utf8) { return std::filesystem::path(widen(utf8)); }

// The system's own case mapping, the same for every user whatever their language.
std::string unicode_lower(std::string_view utf8) {
    std::wstring wide = widen(utf8);
    // Empty input, or input that widens to nothing, comes back unchanged.
    if (wide.empty()) return std::string(utf8);
    // The first call passes no output buffer and only measures. The second fills a buffer of that
    // size, since lowercasing may change the length.
    int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                                 nullptr, 0, nullptr, nullptr, 0);
    // If the mapping fails, the text is returned as given rather than lost.
    if (length <= 0) return std::string(utf8);
    std::wstring lowered(static_cast<std::size_t>(length), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()), lowered.data(),
                    length, nullptr, nullptr, 0);
    return narrow_lossy(lowered);
}

}  // namespace qav::platform
