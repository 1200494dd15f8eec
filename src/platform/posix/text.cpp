/*
 * Gives the POSIX forms of the system text services: paths are already bytes, and lowering uses
 * GLib's Unicode case mapping.
 */
#include "platform/text.hpp"

#include <glib.h>

#include "platform/utf8.hpp"

namespace qav::platform {

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::filesystem::path text_path(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string unicode_lower(std::string_view utf8) {
    gchar* lowered = g_utf8_strdown(utf8.data(), static_cast<gssize>(utf8.size()));
    // A null result from GLib keeps the input unchanged.
    std::string out = lowered ? lowered : std::string(utf8);
    g_free(lowered);
    return out;
}

}  // namespace qav::platform
