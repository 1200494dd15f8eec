// Runs inside the web view's page process. Large raw-byte replies arrive here beside the bridge's
// reply, as a sealed memory file or as a pipe that the host fills while it reads; their bytes go
// straight into an ArrayBuffer for the page, never through the resource loader, which moves only
// 8 KiB at a time.
//
// Threads: everything here runs on the page's main thread, the one that runs its scripts. Pipes are
// read by a GLib source on that thread's main context, never by a worker, so every JSC and WebKit
// object is made, used and released on it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <glib-unix.h>
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

WebKitWebExtension* the_extension = nullptr;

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

// A new ArrayBuffer of `size` bytes, or nullptr when there is no memory for it. Wrapping foreign
// memory in an ArrayBuffer would turn off the engine's heap isolation for typed arrays in this
// process, so bytes are always copied into a buffer the page owns.
JSCValue* new_array_buffer(JSCContext* context, std::size_t size) {
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
    g_object_unref(constructor);
    if (jsc_context_get_exception(context)) {  // no memory for it: the page is told, not left waiting
        jsc_context_clear_exception(context);
        g_clear_object(&buffer);
    }
    if (buffer && !jsc_value_is_array_buffer(buffer)) g_clear_object(&buffer);
    if (buffer && size > 0) prefer_huge_pages(jsc_value_array_buffer_get_data(buffer, nullptr), size);
    return buffer;
}

std::uint8_t* data_of(JSCValue* buffer) {
    return static_cast<std::uint8_t*>(jsc_value_array_buffer_get_data(buffer, nullptr));
}

// A new ArrayBuffer holding the memory file's bytes, or nullptr.
JSCValue* take_bytes(JSCContext* context, int fd, std::size_t size) {
    JSCValue* buffer = new_array_buffer(context, size);
    if (buffer && size > 0 && !read_all(fd, data_of(buffer), size)) g_clear_object(&buffer);
    return buffer;
}

// Hands the bytes to the page's bridge (null: they could not be taken in, so the call fails at once
// instead of waiting for them). Takes the buffer.
void hand_over(JSCContext* context, guint64 id, JSCValue* buffer) {
    JSCValue* bridge = jsc_context_get_value(context, "__QAV__");
    if (jsc_value_is_object(bridge)) {
        JSCValue* args[] = {jsc_value_new_number(context, static_cast<double>(id)),
                            buffer ? JSC_VALUE(g_object_ref(buffer)) : jsc_value_new_null(context)};
        JSCValue* result = jsc_value_object_invoke_methodv(bridge, "deliverBytes", 2, args);
        for (JSCValue* arg : args) g_object_unref(arg);
        if (result) g_object_unref(result);
        // The context keeps its last exception: one thrown here must not fail the next delivery.
        jsc_context_clear_exception(context);
    }
    g_object_unref(bridge);
    if (buffer) g_object_unref(buffer);
}

void deliver(WebKitWebPage* page, guint64 id, int fd, std::size_t size) {
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    if (!is_app_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context(frame);
    hand_over(context, id, fd >= 0 ? take_bytes(context, fd, size) : nullptr);
    g_object_unref(context);
}

// A pipe being read into a buffer for the page, as its bytes come.
struct Incoming {
    guint64 page_id;
    WebKitWebPage* page;  // watched: the page going away stops the read at once
    guint64 id;
    int fd;
    GSource* source;
    JSCContext* context;  // the document the bytes are for
    JSCValue* buffer;     // sized as announced; grown or cut to what comes
    std::size_t filled = 0;
};

void on_page_gone(gpointer data, GObject*);

// Ends the read: nothing of it stays, and the host's next write finds no reader.
void stop(Incoming* in) {
    if (in->page) g_object_weak_unref(G_OBJECT(in->page), on_page_gone, in);
    g_source_destroy(in->source);
    g_source_unref(in->source);
    close(in->fd);
    g_clear_object(&in->buffer);
    g_object_unref(in->context);
    delete in;
}

void on_page_gone(gpointer data, GObject*) {
    auto* in = static_cast<Incoming*>(data);
    in->page = nullptr;
    stop(in);
}

// The page is still there and still shows the document that asked for the bytes.
bool still_wanted(const Incoming& in) {
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, in.page_id);
    if (page == nullptr) return false;
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    if (!is_app_frame(frame)) return false;
    JSCContext* context = webkit_frame_get_js_context(frame);
    bool same = context == in.context;
    g_object_unref(context);
    return same;
}

// More came than was announced (the file grew): a larger buffer takes the bytes so far and these.
bool grow(Incoming& in, const std::uint8_t* more, std::size_t count) {
    std::size_t capacity = in.filled + std::max(count, in.filled / 2);
    JSCValue* larger = new_array_buffer(in.context, capacity);
    if (larger == nullptr) return false;
    if (in.filled > 0) std::memcpy(data_of(larger), data_of(in.buffer), in.filled);
    std::memcpy(data_of(larger) + in.filled, more, count);
    in.filled += count;
    g_object_unref(in.buffer);
    in.buffer = larger;
    return true;
}

// Reads what the pipe holds now: > 0 bytes taken, 0 at its end, < 0 on failure (errno says).
ssize_t read_some(Incoming& in) {
    gsize capacity = 0;
    jsc_value_array_buffer_get_data(in.buffer, &capacity);
    if (in.filled < capacity) {
        ssize_t n = read(in.fd, data_of(in.buffer) + in.filled, capacity - in.filled);
        if (n > 0) in.filled += static_cast<std::size_t>(n);
        return n;
    }
    std::uint8_t more[64 * 1024];
    ssize_t n = read(in.fd, more, sizeof more);
    if (n > 0 && !grow(in, more, static_cast<std::size_t>(n))) {
        errno = ENOMEM;
        return -1;
    }
    return n;
}

// At the pipe's end: the bytes, cut to what came, go to the page; on failure, null does.
void finish(Incoming* in, bool complete) {
    JSCContext* context = JSC_CONTEXT(g_object_ref(in->context));
    guint64 id = in->id;
    gsize capacity = 0;
    jsc_value_array_buffer_get_data(in->buffer, &capacity);
    jsc_context_clear_exception(context);  // only an exception of the cut below counts
    JSCValue* bytes = !complete ? nullptr
                      : in->filled == capacity
                          ? JSC_VALUE(g_object_ref(in->buffer))
                          : jsc_value_object_invoke_method(in->buffer, "slice", G_TYPE_DOUBLE, 0.0, G_TYPE_DOUBLE,
                                                           static_cast<double>(in->filled), G_TYPE_NONE);
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        g_clear_object(&bytes);
    }
    stop(in);  // before the page's code runs, which might end the page
    hand_over(context, id, bytes);
    g_object_unref(context);
}

gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto* in = static_cast<Incoming*>(data);
    if (!still_wanted(*in)) {
        stop(in);
        return G_SOURCE_REMOVE;
    }
    // A host that keeps the pipe full could keep this loop going for the whole reply: after a few
    // MiB the page's own work gets its turn, and the source comes back at once.
    for (std::size_t taken = 0; taken < (4u << 20);) {
        ssize_t n = read_some(*in);
        if (n > 0) taken += static_cast<std::size_t>(n);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
        finish(in, n == 0);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void start_reading(WebKitWebPage* page, guint64 id, int fd, std::size_t size) {
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    if (!is_app_frame(frame) || fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        close(fd);
        return;
    }
    JSCContext* context = webkit_frame_get_js_context(frame);
    JSCValue* buffer = new_array_buffer(context, size);
    if (buffer == nullptr) {
        close(fd);  // the host stops at once
        hand_over(context, id, nullptr);
        g_object_unref(context);
        return;
    }
    auto* in = new Incoming{webkit_web_page_get_id(page), page, id, fd, g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR)),
                            context, buffer};
    g_source_set_callback(in->source, G_SOURCE_FUNC(on_readable), in, nullptr);
    GMainContext* main_context = g_main_context_ref_thread_default();
    g_source_attach(in->source, main_context);
    g_main_context_unref(main_context);
    g_object_weak_ref(G_OBJECT(page), on_page_gone, in);
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    bool piped = std::strcmp(name, "qav.bytes.pipe") == 0;
    if (!piped && std::strcmp(name, "qav.bytes") != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(tt)"))) return TRUE;
    guint64 id = 0, size = 0;
    g_variant_get(params, "(tt)", &id, &size);
    int fd = fds ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
    if (piped) {
        if (fd >= 0) start_reading(page, id, fd, size);
        return TRUE;
    }
    deliver(page, id, fd, size);
    if (fd >= 0) close(fd);
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    the_extension = extension;
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
