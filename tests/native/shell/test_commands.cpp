#include "test_commands.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "files/picked.hpp"
#include "files/read_picked.hpp"
#include "lib/commands.hpp"
#include "lib/config.hpp"
#include "shell/command_kit.hpp"
#include "shell/runtime.hpp"

namespace qav::test {
namespace {

using namespace shell::kit;

std::shared_ptr<shell::ChannelSink> channel_sink;

Reply echo(const Args& args, Context&) {
    auto parsed = parse(args, required<std::string>("text"), optional<std::uint32_t>("count"), optional<bool>("flag"));
    if (!parsed) return fail(parsed.error());
    auto& [text, count, flag] = *parsed;
    return Json{{"text", text}, {"count", count ? Json(*count) : Json()}, {"flag", flag ? Json(*flag) : Json()}};
}

// Answers after a delay without holding a worker.
Task<Reply> echo_after(Args args, Context&) {
    auto parsed = parse(args, required<std::uint64_t>("delayMs"), required<std::string>("value"));
    if (!parsed) co_return fail(parsed.error());
    auto& [delay, value] = *parsed;
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(delay));
    co_await timer.async_wait(asio::use_awaitable);
    co_return Json(value);
}

Task<Reply> bytes(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::uint64_t>("size"));
    if (!parsed) co_return fail(parsed.error());
    auto size = std::get<0>(*parsed);
    co_return co_await ctx.runtime.blocking([size] {
        shell::Bytes out(size);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
        return shell::Payload(std::move(out));
    });
}

Task<Reply> progress(Args args, Context&) {
    auto parsed = parse(args, required<std::uint32_t>("count"), required<shell::ProgressChannel>("onProgress"));
    if (!parsed) co_return fail(parsed.error());
    auto& [count, channel] = *parsed;
    for (std::uint32_t i = 1; i <= count; ++i) channel.send(Json{{"sent", i}, {"total", count}});
    co_return Json(nullptr);
}

// Registers a path as if a pick dialog had chosen it, so tests can upload without a dialog.
Reply pick_path(const Args& args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("path"));
    if (!parsed) return fail(parsed.error());
    auto file = files::register_picked(ctx.state.get<files::Picked>(), std::get<0>(*parsed));
    if (!file) return fail(file.error());
    return files::to_json(*file);
}

// How many transfers the network loop runs now.
Reply transfers(const Args&, Context& ctx) { return Json(ctx.runtime.net().running()); }

// Delivers a channel's messages in the order 2, 0, end, 1, as a slow transport might.
Reply shuffled(const Args& args, Context&) {
    const Json& ref = args.object().value("onProgress", Json());
    if (!ref.is_string()) return fail("onProgress missing");
    auto id = static_cast<std::uint32_t>(std::stoul(ref.get<std::string>().substr(shell::channel_prefix.size())));
    channel_sink->deliver(id, 2, "\"c\"");
    channel_sink->deliver(id, 0, "\"a\"");
    channel_sink->end(id, 3);
    channel_sink->deliver(id, 1, "\"b\"");
    return Json(nullptr);
}

Reply failing(const Args&, Context&) { return fail("The thing could not be done."); }

namespace fs = std::filesystem;

// Makes the file `size` bytes long: cut, or continued with the contract tests' byte pattern.
void resize_with_pattern(const fs::path& path, std::uint64_t size) {
    std::uint64_t now = fs::file_size(path);
    if (size <= now) return fs::resize_file(path, size);
    std::string more(size - now, '\0');
    for (std::uint64_t i = now; i < size; ++i) more[i - now] = static_cast<char>(i * 31 + (i >> 12));
    std::ofstream(path, std::ios::binary | std::ios::app) << more;
}

// Points every descriptor of this process that has the file open at a write-only one of it, so
// the next read of it fails with "Bad file descriptor".
void break_reads_of(const fs::path& path) {
    auto target = fs::canonical(path);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) != target) continue;
        int write_only = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        ::dup3(write_only, std::stoi(entry.path().filename().string()), O_CLOEXEC);
        ::close(write_only);
    }
}

// How many slow reads have sent their first step, and how they ended, for tests whose page went
// away before it could hear.
std::mutex slow_reads_lock;
Json slow_reads = {{"started", 0}, {"ended", Json::array()}};

// read_picked whose copy into the page pauses after each step; after the first step the file can
// be resized to `resizeTo` bytes or made unreadable (`breakReads`).
Task<Reply> read_picked_slowly(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("id"), required<std::uint64_t>("maxBytes"),
                        required<std::uint64_t>("pauseMs"), optional<std::uint64_t>("resizeTo"),
                        optional<bool>("breakReads"));
    if (!parsed) co_return fail(parsed.error());
    auto& [id, max_bytes, pause, resize_to, break_reads] = *parsed;
    auto& picked = ctx.state.get<files::Picked>();
    auto entry = files::lookup_picked(picked, id);
    if (!entry) co_return fail(entry.error());
    fs::path path = entry->path;
    auto first = std::make_shared<bool>(true);
    files::ToPage to_page{args.page_pipe(), [=, resize_to = resize_to, break_reads = break_reads](std::uint64_t) {
                              if (std::exchange(*first, false)) {
                                  {
                                      std::lock_guard lock(slow_reads_lock);
                                      slow_reads["started"] = slow_reads["started"].get<int>() + 1;
                                  }
                                  if (resize_to) resize_with_pattern(path, *resize_to);
                                  if (break_reads.value_or(false)) break_reads_of(path);
                              }
                              std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                          }};
    auto read = co_await files::read_picked(picked, ctx.runtime, id, max_bytes, files::ReadPart::whole, to_page);
    {
        std::lock_guard lock(slow_reads_lock);
        slow_reads["ended"].push_back(read ? Json(files::size_of(*read)) : Json(read.error()));
    }
    if (!read) co_return fail(read.error());
    co_return std::visit([](auto& b) { return shell::Payload(std::move(b)); }, *read);
}

Reply slow_reads_seen(const Args&, Context&) {
    std::lock_guard lock(slow_reads_lock);
    return slow_reads;
}

}  // namespace

shell::CommandTable test_commands() {
    shell::CommandTable table = command_table();
    table.add_main("echo", echo);
    table.add_async("echo_after", echo_after);
    table.add_async("bytes", bytes);
    table.add_async("progress", progress);
    table.add_main("shuffled", shuffled);
    table.add_main("failing", failing);
    table.add_main("test_pick_path", pick_path);
    table.add_main("test_transfers", transfers);
    table.add_async("test_read_picked_slowly", read_picked_slowly);
    table.add_main("test_slow_reads", slow_reads_seen);
    return table;
}

shell::AppContext application_context_for_tests(std::span<const shell::Asset> assets) {
    return shell::AppContext{
        .product = "QAV",
        .version = "test",
        .identifier = application_identifier,
        .window = {.label = "main", .title = "QAV", .width = 1280, .height = 800, .min_width = 360, .min_height = 560},
        .grant = application_grant(),
        .assets = assets,
        .icon_pngs = {},
    };
}

void set_test_channel_sink(std::shared_ptr<shell::ChannelSink> sink) { channel_sink = std::move(sink); }

}  // namespace qav::test
