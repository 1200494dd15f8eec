#include "shell/gtk/fast_bytes.hpp"

#include <fcntl.h>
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

// Ids are shared by both ways, so a page never sees one twice.
std::atomic<std::uint64_t> next_id{1};

// A pipe this large lets the host run ahead of the page's reader by a few steps instead of
// alternating with it 64 KiB at a time.
constexpr int wide_pipe = 1 << 20;

// Sends the message with the descriptor (which it takes); the caller has made sure the view is
// there, since a message that cannot be sent would keep the descriptor open for good.
void send_with_fd(WebKitWebView* view, const char* name, std::uint64_t id, std::uint64_t size, int fd) {
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        name, g_variant_new("(tt)", static_cast<guint64>(id), static_cast<guint64>(size)), fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
}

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
    if (view == nullptr) return std::nullopt;
    std::uint64_t size = bytes.size();
    auto fd = std::move(bytes).seal();
    if (!fd) return std::nullopt;
    std::uint64_t id = next_id.fetch_add(1);
    send_with_fd(view, "qav.bytes", id, size, *fd);
    return id;
}

std::optional<PagePipe> open_pipe_to_page(WebKitWebView* view, std::uint64_t size) {
    int ends[2];
    if (view == nullptr || pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    fcntl(ends[1], F_SETPIPE_SZ, wide_pipe);  // where allowed; a narrower pipe only costs speed
    std::uint64_t id = next_id.fetch_add(1);
    send_with_fd(view, "qav.bytes.pipe", id, size, ends[0]);
    return PagePipe(id, ends[1], ::close);
}

}  // namespace qav::shell::gtk
