// The bridge's two bulk paths into the page, each against a reference measured in the same run: a
// large raw-byte reply against reading the same file from disk, and ordered progress-channel
// messages against one script per message pushed straight into the web view.
#include <brotli/encode.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_page.hpp"
#include "lib/config.hpp"

using namespace qav;

namespace qav::bench {

std::optional<ScriptResult> run_script(shell::App& app, const std::string& body, int limit_s) {
    auto result = std::make_shared<std::optional<ScriptResult>>();
    app.window().evaluate(body, [result](ScriptResult r) { *result = std::move(r); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    while (!*result && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *result;
}

namespace {

WebKitWebView* web_view_in(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    WebKitWebView* found = nullptr;
    for (GList* child = children; child && !found; child = child->next) found = web_view_in(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

}  // namespace

WebKitWebView* find_web_view() {
    GList* windows = gtk_window_list_toplevels();
    WebKitWebView* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next) found = web_view_in(GTK_WIDGET(w->data));
    g_list_free(windows);
    return found;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace qav::bench

namespace {

std::string compress(const std::string& bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 64;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_bridge FILE\n");
        return 2;
    }
    static std::string page = compress("<!doctype html><meta charset=utf-8><title>bench</title><p>bench</p>");
    static const shell::Asset assets[] = {{"/index.html", {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()}}};

    shell::CommandTable commands;
    bench::add_byte_reply_commands(commands);
    bench::add_progress_commands(commands);
    shell::AppBuilder builder;
    builder.commands(std::move(commands));
    shell::AppContext context{.product = "QAV", .version = "bench", .identifier = "net.qav.desktop.bench",
                              .window = {.title = "bench"}, .grant = application_grant(), .assets = assets, .icon_pngs = {}};
    auto app = std::move(builder).build(std::move(context));
    if (!app) {
        std::fprintf(stderr, "bench_bridge: %s\n", app.error().c_str());
        return 1;
    }
    for (int i = 0; i < 400; ++i) {
        auto ready = bench::run_script(**app, "return location.origin === 'qav://app' && !!window.__QAV__;", 5);
        if (ready && *ready && **ready == shell::Json(true)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    bool ok = bench::measure_byte_replies(**app, argv[1]) && bench::measure_progress_channel(**app);
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);  // the web view's teardown adds nothing to measure
}
