#pragma once
// Large raw-byte replies bypass the resource loader: a small extension inside the page process takes
// the bytes from a sealed memory file, or from a pipe while the host still reads them, into an
// ArrayBuffer for the page.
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
// nothing when the view is gone or the file could not be sealed (the bytes are then still there,
// for the plain way).
std::optional<std::uint64_t> send_bytes_to_page(WebKitWebView* view, SharedBytes& bytes);

// Makes a pipe and sends its read end to the page of the view, announcing `size` bytes; gives the
// write end, or nothing when the view is gone or no pipe could be made. Window's thread only.
std::optional<PagePipe> open_pipe_to_page(WebKitWebView* view, std::uint64_t size);

}  // namespace qav::shell::gtk
