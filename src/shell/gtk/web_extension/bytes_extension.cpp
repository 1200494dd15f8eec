// Runs inside the web view's page process. Large raw-byte replies arrive here as a sealed memory
// file sent alongside the bridge's reply; its bytes are read straight into an ArrayBuffer for the
// page, never copied through the resource loader, which moves only 8 KiB at a time.
#include <sys/mman.h>
#include <unistd.h>

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* app_origin_prefix = "qav://app/";

bool is_app_frame(WebKitFrame* frame) {
    const char* uri = webkit_frame_get_uri(frame);
    return webkit_frame_is_main_frame(frame) && uri && std::strncmp(uri, app_origin_prefix, std::strlen(app_origin_prefix)) == 0;
}

// Tells the page's bridge script that byte replies may come this way.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* yes = jsc_value_new_boolean(context, TRUE);
    jsc_context_set_value(context, "__QAV_FAST_BYTES__", yes);
    g_object_unref(yes);
    g_object_unref(context);
}

// Reads the whole memory file into `target`; false on any failure or a short file.
bool read_all(int fd, std::uint8_t* target, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, target + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new buffer's memory is given page by page on first touch, and for megabytes those thousands of
// page faults cost far more than copying the bytes; huge pages make them a handful. Only whole huge
// pages inside the buffer are advised, so nothing outside it changes.
void prefer_huge_pages(void* data, std::size_t size) {
    constexpr std::uintptr_t huge = 2u << 20;
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
}

// A new ArrayBuffer holding the memory file's bytes, or nullptr. Wrapping foreign memory in an
// ArrayBuffer would turn off the engine's heap isolation for typed arrays in this process, so the
// bytes are copied once into a buffer the page owns.
JSCValue* take_bytes(JSCContext* context, int fd, std::size_t size) {
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
    g_object_unref(constructor);
    if (jsc_context_get_exception(context)) {  // no memory for it: the page is told, not left waiting
        jsc_context_clear_exception(context);
        g_clear_object(&buffer);
    }
    gsize length = 0;
    void* target = buffer && jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &length) : nullptr;
    bool ok = buffer && length == size;
    if (ok && size > 0) {
        prefer_huge_pages(target, size);
        ok = target && read_all(fd, static_cast<std::uint8_t*>(target), size);
    }
    if (!ok && buffer) g_clear_object(&buffer);
    return buffer;
}

// Hands the bytes to the page's bridge, or tells it they could not be taken in, so the call fails
// at once instead of waiting for them.
void deliver(WebKitWebPage* page, guint64 id, int fd, std::size_t size) {
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    if (!is_app_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context(frame);
    JSCValue* bridge = jsc_context_get_value(context, "__QAV__");
    if (jsc_value_is_object(bridge)) {
        JSCValue* buffer = fd >= 0 ? take_bytes(context, fd, size) : nullptr;
        JSCValue* args[] = {jsc_value_new_number(context, static_cast<double>(id)),
                            buffer ? buffer : jsc_value_new_null(context)};
        JSCValue* result = jsc_value_object_invoke_methodv(bridge, "deliverBytes", 2, args);
        for (JSCValue* arg : args) g_object_unref(arg);
        if (result) g_object_unref(result);
    }
    g_object_unref(bridge);
    g_object_unref(context);
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::strcmp(webkit_user_message_get_name(message), "qav.bytes") != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(tt)"))) return TRUE;
    guint64 id = 0, size = 0;
    g_variant_get(params, "(tt)", &id, &size);
    int fd = fds ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
    deliver(page, id, fd, size);
    if (fd >= 0) close(fd);
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
