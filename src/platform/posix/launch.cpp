/*
 * Hands URLs and files to the desktop through GIO. A URL goes to its default handler. A file is
 * shown through the file manager's D-Bus interface, and when that fails its folder is opened
 * instead.
 */
#include "platform/launch.hpp"

#include <gio/gio.h>

namespace qav::platform {
namespace {

// Turns a GIO success flag and error into the result and frees the error; a failure that comes
// without an error gets a generic message.
std::expected<void, std::string> from_gerror(gboolean ok, GError* error) {
    if (ok) return {};
    std::string text = error ? error->message : "the desktop could not open it";
    g_clear_error(&error);
    return std::unexpected(text);
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(const std::string& url) {
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    return from_gerror(ok, error);
}

// Asks the file manager to show the file selected; when no file manager answers on the session bus,
// opens the folder that holds it.
std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file) {
    GError* error = nullptr;
    GFile* gfile = g_file_new_for_path(file.c_str());
    char* uri = g_file_get_uri(gfile);
    g_object_unref(gfile);
    // Without a session bus, the code goes straight to opening the folder. A ShowItems call that
    // fails, or gets no reply within 3000 ms, returns null and also falls through to that.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        const char* uris[] = {uri, nullptr};
        GVariant* result = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
        g_object_unref(bus);
        if (result) {
            g_variant_unref(result);
            g_free(uri);
            return {};
        }
    }
    g_free(uri);
    GFile* folder = g_file_new_for_path(file.parent_path().c_str());
    char* folder_uri = g_file_get_uri(folder);
    g_object_unref(folder);
    gboolean ok = g_app_info_launch_default_for_uri(folder_uri, nullptr, &error);
    g_free(folder_uri);
    return from_gerror(ok, error);
}

}  // namespace qav::platform
