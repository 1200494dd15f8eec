/*
 * Checks and decodes UTF-8 with one scanner, sequence_at, which lossy_utf8, is_valid_utf8 and
 * utf8_step all share, so they agree on where a sequence ends and how long an invalid run is.
 * lead_of narrows the allowed second byte for each lead, and that rejects overlong forms,
 * surrogates and anything past U+10FFFF. latin1_to_utf8 needs no checks, since each byte is its
 * own code point.
 */
#include "platform/utf8.hpp"

namespace qav::platform {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead {
    int length;                    // 0: not a lead byte
    unsigned char low, high;       // the allowed range of the second byte
};

Lead lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
    return {0, 0, 0};
}

// Length of the valid sequence at i, or the negative length of the maximal invalid subpart.
int sequence_at(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    Lead lead = lead_of(b);
    if (lead.length == 0) return -1;
    for (int k = 1; k < lead.length; ++k) {
        // A sequence cut off at the end counts the bytes it had. For example, E2 82 as the last
        // two bytes returns -2, so there is one replacement and two bytes are skipped.
        if (i + k >= s.size()) return -k;
        auto c = static_cast<unsigned char>(s[i + k]);
        // Only the second byte has a range that depends on the lead; later bytes may be any
        // continuation byte.
        bool ok = k == 1 ? (c >= lead.low && c <= lead.high) : (c >= 0x80 && c <= 0xBF);
        if (!ok) return -k;
    }
    return lead.length;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        int n = sequence_at(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append(replacement);
            // The result is never 0, so the loop always advances.
            i += -n;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        int n = sequence_at(bytes, i);
        if (n < 0) return false;
        i += n;
    }
    return true;
}

Utf8Step utf8_step(std::string_view bytes, std::size_t at) {
    int n = sequence_at(bytes, at);
    if (n < 0) return {std::nullopt, static_cast<std::size_t>(-n)};
    auto byte = [&](int k) { return static_cast<unsigned char>(bytes[at + k]); };
    static constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // The lead keeps its payload bits, and each continuation byte adds six more. For example, C3
    // A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = byte(0) & lead_bits[n];
    for (int k = 1; k < n; ++k) c = (c << 6) | (byte(k) & 0x3F);
    return {c, static_cast<std::size_t>(n)};
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Bytes 0x80 to 0xFF take two bytes each, so 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace qav::platform
