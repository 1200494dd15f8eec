// How many commands the host holds while they wait, and at what cost in threads: N proxy requests
// to a node that accepts and never answers (N = 10, 100, 500), the host's thread count while they
// all wait against its thread count idle, and a trivial async command's round trip meanwhile against
// the same round trip idle. Every request is then cancelled and must end with "Request cancelled".
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "page_app.hpp"
#include "plugins/http_proxy.hpp"
#include "shell/runtime.hpp"
#include "silent_node.hpp"

using namespace qav;

namespace {

int threads_now() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    return -1;
}

// The script's value; ends the program when the page fails or does not answer.
shell::Json run_script(shell::App& app, const std::string& body) {
    auto result = bench::run_script(app, body, std::chrono::seconds(120));
    if (!result || !*result) {
        std::fprintf(stderr, "bench_waits: the page did not answer: %s\n", result ? result->error().c_str() : "time-out");
        std::fflush(stderr);
        std::_Exit(1);
    }
    return std::move(**result);
}

// The mean round trip of a trivial async command, in milliseconds.
double ping_ms(shell::App& app) {
    return run_script(app, R"(
        const t0 = performance.now();
        for (let i = 0; i < 50; i++) await window.__QAV__.invoke('ping', {});
        return (performance.now() - t0) / 50;)").get<double>();
}

shell::Task<shell::Reply> ping(shell::Args, shell::Context&) { co_return shell::Json(nullptr); }

shell::Reply transfers(const shell::Args&, shell::Context& ctx) { return shell::Json(ctx.runtime.net().running()); }

}  // namespace

int main() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;  // one socket per waiting request
    setrlimit(RLIMIT_NOFILE, &files);

    shell::CommandTable commands;
    commands.add_async("ping", ping);
    commands.add_main("transfers", transfers);
    shell::AppBuilder builder;
    builder.plugin(plugins::make_http_proxy()).commands(std::move(commands));
    auto app = bench::open_app("bench_waits", std::move(builder));
    test::SilentNode silent;
    for (int i = 0; i < 3; ++i) ping_ms(*app);  // warm up
    double idle_ping = ping_ms(*app);
    int idle_threads = threads_now();
    std::printf("idle (reference): %d threads, trivial async command %.2f ms\n", idle_threads, idle_ping);

    for (int n : {10, 100, 500}) {
        auto held = run_script(*app, "const N = " + std::to_string(n) + ", silent = " + shell::Json(silent.url()).dump() + R"(;
            const q = window.__QAV__;
            window.waiting = [];
            for (let i = 0; i < N; i++) {
                const rid = await q.invoke('plugin:http|fetch', {method: 'GET', url: silent + '/feed/' + i, headers: []});
                window.waiting.push({rid, sent: q.invoke('plugin:http|fetch_send', {rid}).then(() => 'answered', (e) => String(e))});
            }
            let running = 0;
            for (let i = 0; i < 6000 && running < N; i++) {
                running = await q.invoke('transfers', {});
                if (running < N) await new Promise((r) => setTimeout(r, 10));
            }
            return running;)");
        int waiting_threads = threads_now();
        double waiting_ping = ping_ms(*app);
        auto ended = run_script(*app, R"(
            for (const w of window.waiting) await window.__QAV__.invoke('plugin:http|fetch_cancel', {rid: w.rid});
            const outcomes = await Promise.all(window.waiting.map((w) => w.sent));
            return outcomes.filter((o) => o === 'Request cancelled').length;)");
        std::printf("%3d waiting: held %d at once, %d threads (%+d against idle), trivial async command %.2f ms "
                    "(%.1fx idle); %d ended by cancel\n",
                    n, held.get<int>(), waiting_threads, waiting_threads - idle_threads, waiting_ping,
                    waiting_ping / idle_ping, ended.get<int>());
        std::fflush(stdout);
    }
    std::_Exit(0);
}
