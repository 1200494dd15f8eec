/*
 * Checks shared by every backend, none touching a store: key syntax, UTF-16 length counting and
 * the failure texts the page sees.
 */
#include "plugins/secure_store/rules.hpp"

namespace qav::plugins {

bool valid_credential_key(std::string_view key) {
    // Sizes are in bytes: "user_1" passes, while a 65-byte key, "a.b" or any non-ASCII byte fails.
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of `rest` and whether it encodes a code
// point above U+FFFF; 0 when the sequence is malformed.
std::size_t sequence_length(std::string_view rest, bool& astral) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    unsigned char lead = byte(0);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a stray
    // continuation byte gives 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > rest.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    astral = length == 4;
    return length;
}

}  // namespace

std::size_t utf16_byte_length(std::string_view utf8) {
    std::size_t bytes = 0;
    while (!utf8.empty()) {
        bool astral = false;
        std::size_t length = sequence_length(utf8, astral);
        // Example: C3 A9 adds 2, the four bytes F0 9F 98 80 add 4, and a lone 0xFF is malformed,
        // skipped by one byte and still adds 2.
        bytes += astral ? 4 : 2;
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
    return bytes;
}

std::optional<std::string> value_length_error(std::string_view value, std::size_t limit_bytes) {
    // Against the 2560-byte limit this admits 1280 code points below U+10000, or 640 above.
    if (utf16_byte_length(value) <= limit_bytes) return std::nullopt;
    return "Attribute 'password encoded as UTF-16' is longer than platform limit of " + std::to_string(limit_bytes) +
           " chars";
}

std::string store_error_text(const StoreError& error) {
    switch (error.kind) {
    case StoreError::Kind::unreachable: return "Couldn't access platform secure storage: " + error.detail;
    case StoreError::Kind::not_text: return "Data is not UTF-8 encoded";
    case StoreError::Kind::failure: break;
    }
    return "Platform secure storage failure: " + error.detail;
}

}  // namespace qav::plugins
