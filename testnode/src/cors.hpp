#pragma once

#include <string_view>

namespace qav {
// True for http(s) origins on the loopback interface: 127.0.0.1, localhost
// or [::1], any port. Parsed exactly, never by prefix.
bool loopback_origin(std::string_view origin);
}  // namespace qav
