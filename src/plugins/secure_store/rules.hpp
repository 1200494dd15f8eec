#pragma once
// The rules every credential-store backend shares: which keys are valid, how long a value is in
// UTF-16, and the texts the page is given when a call fails.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/secure_store/credential_store.hpp"

namespace qav::plugins {

// Windows Credential Manager keeps at most 2560 bytes of secret; we hold every platform to it so a
// value that is stored here can be stored there too.
inline constexpr std::size_t credential_value_limit = 2560;

// 1 to 64 bytes of ASCII letters, digits, "-" and "_".
bool valid_credential_key(std::string_view key);

// Bytes of the UTF-16 form of UTF-8 text: 2 per code point below U+10000, 4 above. A malformed
// UTF-8 sequence counts as one replacement character per byte, as a lossy conversion would.
std::size_t utf16_byte_length(std::string_view utf8);

// The failure text when `value` is longer than `limit_bytes` in UTF-16; nullopt when it fits.
std::optional<std::string> value_length_error(std::string_view value, std::size_t limit_bytes);

// The failure text the page is given for a store error.
std::string store_error_text(const StoreError& error);

}  // namespace qav::plugins
