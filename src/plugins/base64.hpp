#pragma once
// Request bodies the page sends as base64 (its encoder pads; unpadded input is taken as well).
#include <optional>
#include <string>
#include <string_view>

namespace qav::plugins {

// The decoded bytes; nullopt when the text holds anything but the standard alphabet and trailing
// padding, or its length cannot come from an encoder, so a damaged body is never sent.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace qav::plugins
