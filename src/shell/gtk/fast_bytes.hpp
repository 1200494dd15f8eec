#pragma once
// Large raw-byte replies bypass the resource loader: the bytes go into a sealed memory file that a
// small extension inside the page process maps and hands to the page as an ArrayBuffer.
#include <cstdint>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/reply.hpp"

namespace qav::shell::gtk {

// Writes the page-process extension out of the executable into a private folder and tells the
// context to load it. Returns false (and the bridge keeps its plain path) when that fails.
bool install_bytes_extension(WebKitWebContext* context, const std::string& identifier);

// Seals the memory file and sends it to the page of the view; gives the id the page waits for, or
// nothing when it could not be sealed (the bytes are then still there, for the plain way).
std::optional<std::uint64_t> send_bytes_to_page(WebKitWebView* view, SharedBytes& bytes);

}  // namespace qav::shell::gtk
