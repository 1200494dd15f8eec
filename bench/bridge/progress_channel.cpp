// Ordered progress-channel messages into the page (what upload_seed and make_available send),
// against the same number of messages pushed as one script each straight into the web view, the
// plain way a host could talk to its page.
#include <chrono>
#include <cstdio>

#include "bench_page.hpp"

namespace qav::bench {
namespace {

// Used for both ways, so their rates compare message for message.
constexpr int message_count = 100000;

// Parses a count and a progress channel, sends messages numbered 1 to count, each carrying the
// total, then replies null. A count of 0 sends nothing and replies at once.
shell::Task<shell::Reply> send_progress(shell::Args args, shell::Context&) {
    auto parsed = parse(args, shell::required<std::uint32_t>("count"), shell::required<shell::ProgressChannel>("onProgress"));
    if (!parsed) co_return shell::fail(parsed.error());
    // For example, with count 3 the page receives {sent:1,total:3}, {sent:2,total:3},
    // {sent:3,total:3} in that order.
    auto& [count, channel] = *parsed;
    for (std::uint32_t i = 1; i <= count; ++i) channel.send(shell::Json{{"sent", i}, {"total", count}});
    co_return shell::Json(nullptr);
}

// Takes messages in index order, holding back early ones, as the page's Channel does; resolves
// when all have been taken in order, or fails on a gap or a wrong message.
const char* ordered_receiver = R"(
    window.__benchOrdered = (count) => {
        let next = 0, finish, fail;
        const held = new Map();
        const done = new Promise((resolve, reject) => { finish = resolve; fail = reject; });
        const take = (index, message) => {
            held.set(index, message);
            while (held.has(next)) {
                const m = held.get(next);
                held.delete(next);
                next += 1;
                if (m.sent !== next) fail('message ' + next + ' out of order');
                if (next === count) finish(next);
            }
        };
        return {take, done};
    };
    return true;)";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void add_progress_commands(shell::CommandTable& table) {
    table.add_async("send_progress", send_progress);
}

// Needs both the web view, for the reference's direct scripts, and the ordered receiver's factory
// installed in the page; either missing ends the measurement with false.
bool measure_progress_channel(shell::App& app) {
    WebKitWebView* view = find_web_view();
    if (!view || !run_script(app, ordered_receiver)) {
        std::fprintf(stderr, "bench_bridge: no web view to measure the progress channel in\n");
        return false;
    }
    const std::string count = std::to_string(message_count);

    auto start = std::chrono::steady_clock::now();
    // The timed stretch covers opening the channel, the invoke, and every message taken in order
    // until done resolves. A gap or a wrong message rejects done, which makes this script's result
    // an error.
    auto ours = run_script(app, R"(
        const receiver = window.__benchOrdered()" + count + R"();
        const id = window.__QAV__.channel((index, message, isEnd) => { if (!isEnd) receiver.take(index, message); });
        await window.__QAV__.invoke('send_progress', {count: )" + count + R"(, onProgress: 'qav-channel:' + id});
        const n = await receiver.done;
        window.__QAV__.release(id);
        return n;)");
    double ours_s = seconds_since(start);

    // The reference receiver is built before its clock starts, so its setup is not timed.
    run_script(app, "window.__benchReference = window.__benchOrdered(" + count + "); return true;");
    start = std::chrono::steady_clock::now();
    // Each message is its own script with no callback, so this loop only queues them. Index i
    // carries sent i + 1, as the receiver checks: i = 0 sends {sent: 1}.
    for (int i = 0; i < message_count; ++i) {
        std::string script = "window.__benchReference.take(" + std::to_string(i) + ", {sent: " + std::to_string(i + 1) +
                             ", total: " + count + "});";
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
    // The reference clock stops only when the page has resolved done, so it counts running all the
    // queued scripts and not just queuing them.
    auto reference = run_script(app, "return await window.__benchReference.done;");
    double reference_s = seconds_since(start);

    // The reported reason is the channel's script error first, then the reference's, and
    // "time-out" when neither holds an error.
    if (!ours || !*ours || !reference || !*reference) {
        std::fprintf(stderr, "bench_bridge: progress messages did not all arrive in order: %s\n",
                     ours && !*ours ? ours->error().c_str() : reference && !*reference ? reference->error().c_str() : "time-out");
        return false;
    }
    std::printf("progress channel into the page: %d ordered messages in %.0f ms = %.0f messages/s (goal >= 10000/s)\n",
                message_count, ours_s * 1000, message_count / ours_s);
    std::printf("one script per message:         %d messages in %.0f ms = %.0f messages/s (reference)\n",
                message_count, reference_s * 1000, message_count / reference_s);
    // Seconds of the reference over seconds of the channel is the channel's rate over the
    // reference's: 5 s against 2 s prints 2.50.
    std::printf("progress ratio (channel / one script per message): %.2f\n", reference_s / ours_s);
    return true;
}

}  // namespace qav::bench
