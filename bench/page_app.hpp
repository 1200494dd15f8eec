#pragma once
// What the benchmarks that drive a real window share: a one-page application on the shell with the
// given commands and plugins, and running scripts in its page.
#include <brotli/encode.h>
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "lib/config.hpp"
#include "shell/app.hpp"

namespace qav::bench {

inline std::string compress(const std::string& bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 64;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// Runs an async function body in the page and waits for its value; nullopt when it took too long.
inline std::optional<std::expected<shell::Json, std::string>>
run_script(shell::App& app, const std::string& body, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto result = std::make_shared<std::optional<std::expected<shell::Json, std::string>>>();
    app.window().evaluate(body, [result](auto r) { *result = std::move(r); });
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!*result && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *result;
}

// Opens the window on a one-page application and waits until its bridge is there; exits the
// program with the reason when it cannot.
inline std::unique_ptr<shell::App> open_app(const char* program, shell::AppBuilder builder) {
    static std::string page = compress("<!doctype html><meta charset=utf-8><title>bench</title><p>bench</p>");
    static const shell::Asset assets[] = {
        {"/index.html", {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()}}};
    shell::AppContext context{.product = "QAV", .version = "bench", .identifier = "net.qav.desktop.bench",
                              .window = {.title = "bench"}, .grant = application_grant(), .assets = assets, .icon_pngs = {}};
    auto app = std::move(builder).build(std::move(context));
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", program, app.error().c_str());
        std::exit(1);
    }
    for (int i = 0; i < 400; ++i) {
        auto ready = run_script(**app, "return location.origin === 'qav://app' && !!window.__QAV__;");
        if (ready && *ready && **ready == shell::Json(true)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return std::move(*app);
}

}  // namespace qav::bench
