// Measures a large raw-byte reply travelling from a native command into the page, against reading
// the same file from disk into memory, in one run. Prints both rates and their ratio.
#include <chrono>
#include <cstdio>
#include <fstream>

#include "page_app.hpp"
#include "shell/runtime.hpp"

using namespace qav;

namespace {

// Opens at the end so that tellg gives the file's size, sizes the buffer to it, then rewinds and
// reads the whole file in one call.
shell::Bytes read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    shell::Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The command the page invokes: it takes a required string "path" and fails with the parse error
// otherwise. The read runs through the runtime's blocking call, and the bytes go back as a
// Payload, so the reply travels as raw bytes. Capturing path by reference holds because it lives
// in the coroutine frame until the awaited read returns.
shell::Task<shell::Reply> read_file(shell::Args args, shell::Context& ctx) {
    auto parsed = parse(args, shell::required<std::string>("path"));
    if (!parsed) co_return shell::fail(parsed.error());
    std::string path = std::get<0>(*parsed);
    co_return co_await ctx.runtime.blocking([&] { return shell::Payload(read_whole(path)); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bridge_bench FILE\n");
        return 2;
    }
    std::string file = argv[1];
    shell::CommandTable commands;
    commands.add_async("read_file", read_file);
    shell::AppBuilder builder;
    builder.commands(std::move(commands));
    auto app = bench::open_app("bridge_bench", std::move(builder));
    read_whole(file);  // warm the page cache for both sides
    auto disk_start = std::chrono::steady_clock::now();
    std::size_t disk_bytes = 0;
    // Three reads are averaged. disk_bytes sums their sizes, so disk_bytes / 3 below is the file's
    // size.
    for (int i = 0; i < 3; ++i) disk_bytes += read_whole(file).size();
    double disk_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - disk_start).count() / 3;

    // The path goes in as a JSON string, so quotes in it are escaped. The first invoke is untimed.
    // The three timed ones give their mean in ms and the last reply's byteLength.
    auto r = bench::run_script(*app, "const path = " + shell::Json(file).dump() + R"(;
        await window.__QAV__.invoke('read_file', {path});
        const t0 = performance.now();
        let n = 0;
        for (let i = 0; i < 3; i++) n = (await window.__QAV__.invoke('read_file', {path})).byteLength;
        return [(performance.now() - t0) / 3, n];)");
    // An empty r is a time-out; an r holding an error is a script that threw.
    if (!r || !*r) {
        std::fprintf(stderr, "bridge_bench: the page did not answer: %s\n", r ? r->error().c_str() : "time-out");
        return 1;
    }
    double page_ms = (**r)[0].get<double>();
    // For example, a 100 MiB file read three times gives 314572800 / 3 = 104857600 bytes = 100.0
    // MiB. Bytes per ms divided by 1000 is MB/s, so 104857600 bytes in 50 ms is about 2097 MB/s.
    double mib = (disk_bytes / 3) / 1048576.0;
    std::printf("raw-byte reply into the page: %.1f MiB in %.0f ms = %.0f MB/s\n", mib, page_ms,
                (disk_bytes / 3) / page_ms / 1000.0);
    std::printf("reading the file from disk:   %.1f MiB in %.0f ms = %.0f MB/s\n", mib, disk_ms,
                (disk_bytes / 3) / disk_ms / 1000.0);
    // Both sides moved the same bytes, so disk_ms / page_ms equals the page rate over the disk
    // rate: 40 ms on disk against 100 ms in the page gives 0.400.
    std::printf("ratio (page / disk rate): %.3f\n", disk_ms / page_ms);
    std::fflush(stdout);
    // _Exit runs no destructors or atexit handlers and does not flush stdio, hence the fflush just
    // before.
    std::_Exit(0);
}
