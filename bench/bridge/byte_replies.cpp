// A large raw-byte reply (what read_picked gives the page) against reading the same file from disk.
// The reply is read_picked's own read, into a shared memory file on the runtime's blocking pool;
// its time less that read is what the bridge adds (sealing and sending the memory file, the page's
// copy, the scheme's round trip), the part a change to the bridge moves.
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
    auto parsed = parse(args, shell::required<std::string>("path"));
    if (!parsed) co_return shell::fail(parsed.error());
    auto file = files::register_picked(picked, std::get<0>(*parsed));
    if (!file) co_return shell::fail(file.error());
    auto start = std::chrono::steady_clock::now();
    auto bytes = co_await files::read_picked(picked, ctx.runtime, file->id, std::numeric_limits<std::uint64_t>::max());
    last_read_ms = ms_since(start);
    picked.files.erase(file->id);
    if (!bytes) co_return shell::fail(bytes.error());
    co_return std::visit([](auto& b) { return shell::Payload(std::move(b)); }, *bytes);
}

}  // namespace

void add_byte_reply_commands(shell::CommandTable& table) { table.add_async("read_file", read_file); }

bool measure_byte_replies(shell::App& app, const std::string& file) {
    const std::string call = "const t0 = performance.now();"
                             "const n = (await window.__QAV__.invoke('read_file', {path: " + shell::Json(file).dump() +
                             "})).byteLength; return [performance.now() - t0, n];";
    read_whole(file);  // warms the page cache for both sides
    auto shared = run_script(app, "return window.__QAV__ && window.__QAV_FAST_BYTES__ === true;");
    if (!shared || !*shared || !run_script(app, call)) return false;
    if (**shared != shell::Json(true)) std::printf("(the page-process extension is not loaded: replies take the plain path)\n");
    std::vector<double> page_ms, disk_ms, fresh_ms, added_ms;
    std::size_t size = 0;
    for (int round = 0; round < 9; ++round) {  // interleaved, so both see the same machine
        auto start = std::chrono::steady_clock::now();
        size = read_whole(file).size();
        disk_ms.push_back(ms_since(start));
        fresh_ms.push_back(fresh_read_ms(file, size));
        auto r = run_script(app, call);
        if (!r || !*r) {
            std::fprintf(stderr, "bench_bridge: the page did not answer: %s\n", r ? r->error().c_str() : "time-out");
            return false;
        }
        page_ms.push_back((**r)[0].get<double>());
        added_ms.push_back(page_ms.back() - last_read_ms);
    }
    double page = median(page_ms), disk = median(disk_ms), mib = size / 1048576.0;
    std::printf("raw-byte reply into the page: %.1f MiB in %.1f ms = %.0f MB/s (median of %zu)\n", mib, page,
                size / page / 1000.0, page_ms.size());
    std::printf("reading the file from disk:   %.1f MiB in %.1f ms = %.0f MB/s (reference)\n", mib, disk,
                size / disk / 1000.0);
    std::printf("raw-byte ratio (page / disk rate): %.3f (goal >= 0.4)\n", disk / page);
    std::printf("of the reply's time, the bridge's own part: %.1f ms (median; the rest is the command's read)\n",
                median(added_ms));
    double fresh = median(fresh_ms);
    std::printf("the same read into fresh memory: %.1f ms (what new pages cost on this machine); ratio to it: %.3f\n",
                fresh, fresh / page);
    return true;
}

}  // namespace qav::bench
