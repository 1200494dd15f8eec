// Measures a large raw-byte reply travelling from a native command into the page, against reading
// the same file from disk into memory, in one run. Prints both rates and their ratio.
#include <brotli/encode.h>
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "lib/config.hpp"
#include "shell/app.hpp"
#include "shell/runtime.hpp"

using namespace qav;

namespace {

std::string compress(const std::string& bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 64;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

shell::Bytes read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    shell::Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

shell::Reply read_file(const shell::Args& args, shell::Context& ctx) {
    auto parsed = parse(args, shell::required<std::string>("path"));
    if (!parsed) return shell::fail(parsed.error());
    std::string path = std::get<0>(*parsed);
    return ctx.runtime.blocking([&] { return shell::Payload(read_whole(path)); });
}

std::optional<std::expected<shell::Json, std::string>> run_script(shell::App& app, const std::string& body) {
    auto result = std::make_shared<std::optional<std::expected<shell::Json, std::string>>>();
    app.window().evaluate(body, [result](auto r) { *result = std::move(r); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!*result && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bridge_bench FILE\n");
        return 2;
    }
    std::string file = argv[1];
    static std::string page = compress("<!doctype html><meta charset=utf-8><title>bench</title><p>bench</p>");
    static const shell::Asset assets[] = {{"/index.html", {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()}}};

    shell::CommandTable commands;
    commands.add({"read_file", shell::RunsOn::async, read_file});
    shell::AppBuilder builder;
    builder.commands(std::move(commands));
    shell::AppContext context{.product = "QAV", .version = "bench", .identifier = "net.qav.desktop.bench",
                              .window = {.title = "bench"}, .grant = application_grant(), .assets = assets, .icon_pngs = {}};
    auto app = std::move(builder).build(std::move(context));
    if (!app) {
        std::fprintf(stderr, "bridge_bench: %s\n", app.error().c_str());
        return 1;
    }
    for (int i = 0; i < 400; ++i) {
        auto ready = run_script(**app, "return location.origin === 'qav://app' && !!window.__QAV__;");
        if (ready && *ready && **ready == shell::Json(true)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    read_whole(file);  // warm the page cache for both sides
    auto disk_start = std::chrono::steady_clock::now();
    std::size_t disk_bytes = 0;
    for (int i = 0; i < 3; ++i) disk_bytes += read_whole(file).size();
    double disk_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - disk_start).count() / 3;

    auto r = run_script(**app, "const path = " + shell::Json(file).dump() + R"(;
        await window.__QAV__.invoke('read_file', {path});
        const t0 = performance.now();
        let n = 0;
        for (let i = 0; i < 3; i++) n = (await window.__QAV__.invoke('read_file', {path})).byteLength;
        return [(performance.now() - t0) / 3, n];)");
    if (!r || !*r) {
        std::fprintf(stderr, "bridge_bench: the page did not answer: %s\n", r ? r->error().c_str() : "time-out");
        return 1;
    }
    double page_ms = (**r)[0].get<double>();
    double mib = (disk_bytes / 3) / 1048576.0;
    std::printf("raw-byte reply into the page: %.1f MiB in %.0f ms = %.0f MB/s\n", mib, page_ms,
                (disk_bytes / 3) / page_ms / 1000.0);
    std::printf("reading the file from disk:   %.1f MiB in %.0f ms = %.0f MB/s\n", mib, disk_ms,
                (disk_bytes / 3) / disk_ms / 1000.0);
    std::printf("ratio (page / disk rate): %.3f\n", disk_ms / page_ms);
    std::fflush(stdout);
    std::_Exit(0);
}
