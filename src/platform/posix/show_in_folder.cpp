#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/launch.hpp"

namespace qav::platform {
namespace {

struct Reveal {
    std::string file_uri;
    std::string folder_uri;
};

std::string uri_of(const std::filesystem::path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    std::string text = uri;
    g_free(uri);
    g_object_unref(file);
    return text;
}

// No file manager answered: the folder alone, in whatever opens folders.
void open_folder(const Reveal& reveal) {
    g_app_info_launch_default_for_uri_async(reveal.folder_uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr))
        g_variant_unref(reply);
    else
        open_folder(*reveal);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus) return open_folder(*reveal);
    const char* uris[] = {reveal->file_uri.c_str(), nullptr};
    // The same call as reveal_in_folder's, with the same time limit for an answer.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, on_shown, reveal.release());
    g_object_unref(bus);
}

}  // namespace

// Callbacks run in the main context of the thread that started the call; a task's worker pushes
// none, so that is the default context, which the window's event loop runs.
void show_in_folder_later(const std::filesystem::path& file) {
    auto* reveal = new Reveal{uri_of(file), uri_of(file.parent_path())};
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal);
}

}  // namespace qav::platform
