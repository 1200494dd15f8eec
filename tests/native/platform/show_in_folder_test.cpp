// Showing a saved file in the file manager, against a stand-in file manager on the session bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/launch.hpp"

namespace qav::platform {
namespace {

// Introspection data for the one method the fake answers: ShowItems, taking an array of URIs and a
// startup id.
constexpr const char* interface_xml = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Owns org.freedesktop.FileManager1 on its own connection and thread, and records what it is asked.
class FakeFileManager {
public:
    // The constructor polls ready_ every 5 ms. run sets it once the name request has been
    // answered, or at once when no bus can be reached, so the constructor never hangs and
    // owns_name can tell the two cases apart.
    FakeFileManager() {
        thread_ = std::thread([this] { run(); });
        while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FakeFileManager() {
        // Quitting the loop lets run return, so the thread can be joined.
        g_main_loop_quit(loop_);
        thread_.join();
    }
    std::vector<std::vector<std::string>> asked() {
        // Returns a copy taken under the lock, because on_call appends from the service thread.
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool owns_name() const { return owned_; }

private:
    // Works in a private main context pushed as this thread's default, so the connection's calls
    // are dispatched by this loop and not by the default context, which the test iterates itself.
    void run() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GDBusConnection* bus = nullptr;
        if (char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // A new connection is opened from the session bus address, separate from any shared
            // connection the code under test may use, so the name is owned by a different peer.
            bus = g_dbus_connection_new_for_address_sync(
                address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            g_free(address);
        }
        if (bus) serve(bus);
        ready_ = true;
        // The loop runs only when there is a bus; cleanup then happens in reverse order of
        // creation.
        if (bus) g_main_loop_run(loop_);
        if (bus) g_object_unref(bus);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    void serve(GDBusConnection* bus) {
        static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
        // The object is registered before the name is requested, so any call that arrives once the
        // name is owned finds a handler.
        g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned_ = result == 1;  // primary owner
            g_variant_unref(reply);
        }
    }

    // Records the URIs of each ShowItems call, or an empty list for any other method, and replies
    // with no value.
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* fake = static_cast<FakeFileManager*>(self);
        std::vector<std::string> uris;
        if (std::string(method) == "ShowItems") {
            GVariantIter* iter = nullptr;
            const char* startup = nullptr;
            g_variant_get(parameters, "(as&s)", &iter, &startup);
            const char* uri = nullptr;
            while (g_variant_iter_next(iter, "&s", &uri)) uris.emplace_back(uri);
            g_variant_iter_free(iter);
        }
        {
            std::lock_guard lock(fake->mutex_);
            fake->asked_.push_back(std::move(uris));
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::atomic<bool> ready_{false}, owned_{false};
    std::mutex mutex_;
    std::vector<std::vector<std::string>> asked_;
};

TEST(ShowInFolder, AsksTheFileManagerFromTheEventLoopNotWhileTheCallerWaits) {
    FakeFileManager file_manager;
    ASSERT_TRUE(file_manager.owns_name()) << "no session bus: run under scripts/with-session";

    // The space in the path must reach the file manager percent-encoded.
    show_in_folder_later("/tmp/QAV/My clip-s1-teaser.mp4");
    // The window's thread got control back before anything went to the file manager: the call
    // is made from the event loop, which has not run yet.
    EXPECT_TRUE(file_manager.asked().empty());

    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Iterates the global default context without blocking, sleeping 2 ms whenever nothing was
    // dispatched, until a call arrives or 20 seconds have passed.
    while (file_manager.asked().empty() && std::chrono::steady_clock::now() < give_up) {
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Exactly one call carrying exactly one URI is expected.
    EXPECT_EQ(file_manager.asked(),
              (std::vector<std::vector<std::string>>{{"file:///tmp/QAV/My%20clip-s1-teaser.mp4"}}));
}

}  // namespace
}  // namespace qav::platform
