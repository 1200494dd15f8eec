#include "plugins/opener.hpp"

#include "platform/launch.hpp"
#include "shell/command_kit.hpp"
#include "shell/grant.hpp"

namespace qav::generated {
extern const std::string_view opener_js;
}

namespace qav::plugins {
namespace {

using namespace shell::kit;

Reply open_url(const Args& args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("url"), optional<std::string>("with"));
    if (!parsed) return fail(parsed.error());
    auto& [url, with] = *parsed;
    if (!ctx.grant.allows_url("opener", url)) return fail("Not allowed to open url " + url);
    if (with) return fail("Opening with a chosen program is not supported");
    if (auto opened = platform::open_with_default_handler(url); !opened) return fail(opened.error());
    return Json(nullptr);
}

Reply reveal_item_in_dir(const Args& args, Context&) {
    auto parsed = parse(args, required<std::string>("path"));
    if (!parsed) return fail(parsed.error());
    std::filesystem::path path = std::get<0>(*parsed);
    std::error_code error;
    if (!path.is_absolute() || !std::filesystem::exists(path, error)) return fail("The file was not found.");
    if (auto revealed = platform::reveal_in_folder(path); !revealed) return fail(revealed.error());
    return Json(nullptr);
}

}  // namespace

std::shared_ptr<shell::Plugin> make_opener() {
    shell::CommandTable table;
    table.add({"open_url", shell::RunsOn::async, open_url});
    table.add({"reveal_item_in_dir", shell::RunsOn::async, reveal_item_in_dir});
    return std::make_shared<shell::TablePlugin>("opener", std::move(table), std::string(generated::opener_js));
}

}  // namespace qav::plugins
