// A large raw-byte reply (what read_picked gives the page) against reading the same file from disk,
// both ways a reply may take: through the page's pipe while the file is read (read_picked's way
// when the page has the extension), and through a shared memory file filled first (the way of
// other large replies). For the memory file, the reply's time less the command's read is what the
// bridge adds (sealing and sending the file, the page's copy, the scheme's round trip); through the
// pipe the read and the page's copy overlap.
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <variant>

#include "bench_page.hpp"
#include "files/read_picked.hpp"
#include "shell/runtime.hpp"

namespace qav::bench {
namespace {

std::atomic<double> last_read_ms{0};

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

shell::Bytes read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    shell::Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The same read into memory never touched before, as a command's new buffer usually is: shows how
// much of a reply's time is the machine handing out fresh pages rather than the bridge.
double fresh_read_ms(const std::string& path, std::size_t size) {
    auto start = std::chrono::steady_clock::now();
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 0;
    std::ifstream(path, std::ios::binary).read(static_cast<char*>(memory), static_cast<std::streamsize>(size));
    double ms = ms_since(start);
    munmap(memory, size);
    return ms;
}

shell::Task<shell::Reply> read_file(shell::Args args, shell::Context& ctx) {
    static files::Picked picked;
    auto parsed = parse(args, shell::required<std::string>("path"), shell::required<bool>("pipe"));
    if (!parsed) co_return shell::fail(parsed.error());
    auto& [path, pipe] = *parsed;
    auto file = files::register_picked(picked, path);
    if (!file) co_return shell::fail(file.error());
    auto start = std::chrono::steady_clock::now();
    files::ToPage to_page{pipe ? args.page_pipe() : shell::OpenPagePipe{}, {}};
    auto bytes = co_await files::read_picked(picked, ctx.runtime, file->id, std::numeric_limits<std::uint64_t>::max(),
                                             files::ReadPart::whole, to_page);
    last_read_ms = ms_since(start);
    picked.files.erase(file->id);
    if (!bytes) co_return shell::fail(bytes.error());
    co_return std::visit([](auto& b) { return shell::Payload(std::move(b)); }, *bytes);
}

}  // namespace

void add_byte_reply_commands(shell::CommandTable& table) { table.add_async("read_file", read_file); }

bool measure_byte_replies(shell::App& app, const std::string& file) {
    auto call = [&](bool pipe) {
        return "const t0 = performance.now();"
               "const n = (await window.__QAV__.invoke('read_file', {path: " + shell::Json(file).dump() +
               ", pipe: " + (pipe ? "true" : "false") + "})).byteLength; return [performance.now() - t0, n];";
    };
    read_whole(file);  // warms the page cache for both sides
    auto shared = run_script(app, "return window.__QAV__ && window.__QAV_FAST_BYTES__ === true;");
    if (!shared || !*shared || !run_script(app, call(true))) return false;
    if (**shared != shell::Json(true)) std::printf("(the page-process extension is not loaded: replies take the plain path)\n");
    std::vector<double> pipe_ms, memory_ms, disk_ms, fresh_ms, added_ms;
    std::size_t size = 0;
    for (int round = 0; round < 9; ++round) {  // interleaved, so all see the same machine
        auto start = std::chrono::steady_clock::now();
        size = read_whole(file).size();
        disk_ms.push_back(ms_since(start));
        fresh_ms.push_back(fresh_read_ms(file, size));
        for (bool pipe : {true, false}) {
            auto r = run_script(app, call(pipe));
            if (!r || !*r) {
                std::fprintf(stderr, "bench_bridge: the page did not answer: %s\n", r ? r->error().c_str() : "time-out");
                return false;
            }
            (pipe ? pipe_ms : memory_ms).push_back((**r)[0].get<double>());
            if (!pipe) added_ms.push_back(memory_ms.back() - last_read_ms);
        }
    }
    double piped = median(pipe_ms), memory = median(memory_ms), disk = median(disk_ms), mib = size / 1048576.0;
    std::printf("raw-byte reply through the page's pipe: %.1f MiB in %.1f ms = %.0f MB/s (median of %zu)\n", mib,
                piped, size / piped / 1000.0, pipe_ms.size());
    std::printf("raw-byte reply through a memory file:  %.1f MiB in %.1f ms = %.0f MB/s\n", mib, memory,
                size / memory / 1000.0);
    std::printf("reading the file from disk:            %.1f MiB in %.1f ms = %.0f MB/s (reference)\n", mib, disk,
                size / disk / 1000.0);
    std::printf("raw-byte ratio (page / disk rate): %.3f through the pipe, %.3f through a memory file (goal >= 0.4)\n",
                disk / piped, disk / memory);
    std::printf("of the memory file's time, the bridge's own part: %.1f ms (median; the rest is the command's read)\n",
                median(added_ms));
    double fresh = median(fresh_ms);
    std::printf("the same read into fresh memory: %.1f ms (what new pages cost on this machine); ratio to it: %.3f\n",
                fresh, fresh / piped);
    return true;
}

}  // namespace qav::bench
