#include "shell/gtk/fast_bytes.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gio/gunixfdlist.h>

namespace qav::generated {
extern const std::string_view bytes_extension_so;
}

namespace qav::shell::gtk {

namespace fs = std::filesystem;

bool install_bytes_extension(WebKitWebContext* context, const std::string& identifier) {
    const auto& library = generated::bytes_extension_so;
    std::error_code error;
    auto hash = std::to_string(std::hash<std::string_view>{}(library));
    fs::path dir = fs::path(g_get_user_runtime_dir()) / identifier / ("web-extension-" + hash);
    fs::path file = dir / "libqav-bytes.so";
    if (!fs::exists(file, error)) {
        fs::create_directories(dir, error);
        if (error) return false;
        fs::permissions(dir.parent_path(), fs::perms::owner_all, error);
        fs::permissions(dir, fs::perms::owner_all, error);
        fs::path partial = dir / ("libqav-bytes.so." + std::to_string(getpid()));
        {
            std::ofstream out(partial, std::ios::binary);
            out.write(library.data(), static_cast<std::streamsize>(library.size()));
            if (!out) return false;
        }
        fs::rename(partial, file, error);  // complete or absent, never half-written
        if (error) return false;
    }
    webkit_web_context_set_web_extensions_directory(context, dir.c_str());
    webkit_web_context_add_path_to_sandbox(context, dir.c_str(), TRUE);
    return true;
}

std::optional<std::uint64_t> send_bytes_to_page(WebKitWebView* view, SharedBytes& bytes) {
    static std::atomic<std::uint64_t> next_id{1};
    std::uint64_t size = bytes.size();
    auto fd = std::move(bytes).seal();
    if (!fd) return std::nullopt;
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&*fd, 1);  // takes the descriptor
    std::uint64_t id = next_id.fetch_add(1);
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        "qav.bytes", g_variant_new("(tt)", static_cast<guint64>(id), static_cast<guint64>(size)), fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
    return id;
}

}  // namespace qav::shell::gtk
