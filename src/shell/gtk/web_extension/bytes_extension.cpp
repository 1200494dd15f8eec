// Runs inside the web view's page process. Large raw-byte replies arrive here as a sealed memory
// file sent alongside the bridge's reply; the file is mapped and handed to the page as an
// ArrayBuffer without copying it through the resource loader, which moves only 8 KiB at a time.
#include <sys/mman.h>
#include <unistd.h>

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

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

// The page process may not wrap foreign memory in an ArrayBuffer, so the bytes are copied once
// from the mapping into a buffer the page owns.
void deliver(WebKitWebPage* page, guint64 id, int fd, std::size_t size) {
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    if (!is_app_frame(frame)) return;
    void* mapped = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    if (mapped == MAP_FAILED) return;  // the page then hears nothing and the call fails on its own
    JSCContext* context = webkit_frame_get_js_context(frame);
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
    gsize length = 0;
    void* target = buffer ? jsc_value_array_buffer_get_data(buffer, &length) : nullptr;
    if (target && length == size && size > 0) std::memcpy(target, mapped, size);
    if (mapped) munmap(mapped, size);
    JSCValue* bridge = jsc_context_get_value(context, "__QAV__");
    if (buffer && length == size && jsc_value_is_object(bridge)) {
        JSCValue* args[] = {jsc_value_new_number(context, static_cast<double>(id)), buffer};
        JSCValue* result = jsc_value_object_invoke_methodv(bridge, "deliverBytes", 2, args);
        g_object_unref(args[0]);
        if (result) g_object_unref(result);
    }
    g_object_unref(bridge);
    if (buffer) g_object_unref(buffer);
    g_object_unref(constructor);
    g_object_unref(context);
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::strcmp(webkit_user_message_get_name(message), "qav.bytes") != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (params == nullptr || fds == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(tt)"))) return TRUE;
    guint64 id = 0, size = 0;
    g_variant_get(params, "(tt)", &id, &size);
    int fd = g_unix_fd_list_get(fds, 0, nullptr);
    if (fd >= 0) {
        deliver(page, id, fd, size);
        close(fd);
    }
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
