/*
 * Converts UTF-8 to UTF-16 through the system call, and UTF-16 to UTF-8 by hand. The hand-written
 * path can count the unpaired surrogates it replaces, which decides between the lossy and the
 * exact form.
 */
#include "platform/windows/wide.hpp"

#include <windows.h>

namespace qav::platform {
namespace {

// Picks 1 to 4 bytes by the code point's range. U+00E9 gives 0xC3 0xA9: 233 >> 6 is 3, and 233 &
// 0x3F is 0x29.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Converts, counting the unpaired surrogates it replaced.
std::size_t narrow_into(std::wstring_view in, std::string& out) {
    std::size_t replaced = 0;
    out.clear();
    // The input length is a lower bound on the output; ASCII text fits exactly.
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        wchar_t c = in[i];
        if (is_high(c) && i + 1 < in.size() && is_low(in[i + 1])) {
            // A high then low surrogate make one code point: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600. The extra ++i skips the low half.
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (is_high(c) || is_low(c)) {
            append_utf8(out, 0xFFFD);
            ++replaced;
        } else {
            append_utf8(out, static_cast<char32_t>(c));
        }
    }
    return replaced;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call measures the UTF-16 length. The second writes into a string of exactly that
    // size.
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

std::string narrow_lossy(std::wstring_view utf16) {
    std::string out;
    narrow_into(utf16, out);
    return out;
}

// out is filled either way. Only the return value tells whether any surrogate was replaced.
bool narrow_exact(std::wstring_view utf16, std::string& out) { return narrow_into(utf16, out) == 0; }

}  // namespace qav::platform
