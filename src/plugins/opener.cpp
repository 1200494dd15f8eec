/*
 * Gives the page two asynchronous commands, open_url and reveal_item_in_dir, plus their page
 * script. Each parses its arguments and answers with the parse error's text if that fails, runs
 * the desktop call on the runtime's blocking pool, and answers null on success or the platform's
 * error text.
 */
#include "plugins/opener.hpp"

#include "platform/launch.hpp"
#include "platform/text.hpp"
#include "shell/command_kit.hpp"
#include "shell/grant.hpp"
#include "shell/runtime.hpp"

namespace qav::generated {
extern const std::string_view opener_js;
}

namespace qav::plugins {
namespace {

using namespace shell::kit;

// Handing things to the desktop may wait on the session bus: on the blocking pool.
shell::Task<Reply> open_url(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("url"), optional<std::string>("with"));
    if (!parsed) co_return fail(parsed.error());
    auto& [url, with] = *parsed;
    // The grant is checked before "with" is looked at, so a refused URL is reported as refused
    // even when a program was also named.
    if (!ctx.grant.allows_url("opener", url)) co_return fail("Not allowed to open url " + url);
    if (with) co_return fail("Opening with a chosen program is not supported");
    auto open = [url] { return platform::open_with_default_handler(url); };  // named: see shell/task.hpp
    auto opened = co_await ctx.runtime.blocking(std::move(open));
    if (!opened) co_return fail(opened.error());
    co_return Json(nullptr);
}

shell::Task<Reply> reveal_item_in_dir(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("path"));
    if (!parsed) co_return fail(parsed.error());
    std::filesystem::path path = platform::text_path(std::get<0>(*parsed));
    auto reveal = [path]() -> std::expected<void, std::string> {
        std::error_code error;
        // Checked inside the blocking work because the file system may wait; the error_code
        // overload keeps a failing check from throwing, and a relative path is refused just like a
        // missing one.
        if (!path.is_absolute() || !std::filesystem::exists(path, error))
            return std::unexpected(std::string("The file was not found."));
        return platform::reveal_in_folder(path);
    };
    auto revealed = co_await ctx.runtime.blocking(std::move(reveal));
    if (!revealed) co_return fail(revealed.error());
    co_return Json(nullptr);
}

}  // namespace

std::shared_ptr<shell::Plugin> make_opener() {
    shell::CommandTable table;
    table.add_async("open_url", open_url);
    table.add_async("reveal_item_in_dir", reveal_item_in_dir);
    return std::make_shared<shell::TablePlugin>("opener", std::move(table), std::string(generated::opener_js));
}

}  // namespace qav::plugins
