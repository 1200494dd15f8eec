#include "plugins/dialog.hpp"

#include "shell/command_kit.hpp"
#include "shell/dialogs.hpp"

namespace qav::plugins {
namespace {

using namespace shell::kit;

std::vector<shell::FileFilter> filters_of(const Json& value) {
    std::vector<shell::FileFilter> filters;
    if (!value.is_array()) return filters;
    for (const Json& f : value) {
        shell::FileFilter filter{f.value("name", std::string("Files")), {}};
        for (const Json& ext : f.value("extensions", Json::array()))
            if (ext.is_string()) filter.extensions.push_back(ext.get<std::string>());
        filters.push_back(std::move(filter));
    }
    return filters;
}

Reply message(const Args& args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("message"), optional<std::string>("title"));
    if (!parsed) return fail(parsed.error());
    auto& [text, title] = *parsed;
    ctx.dialogs.message(title.value_or("QAV"), text);
    return Json(nullptr);
}

Reply ask(const Args& args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("message"), optional<std::string>("title"));
    if (!parsed) return fail(parsed.error());
    auto& [text, title] = *parsed;
    return Json(ctx.dialogs.ask(title.value_or("QAV"), text));
}

Reply open(const Args& args, Context& ctx) {
    auto parsed = parse(args, optional<std::string>("title"), optional<bool>("multiple"), optional<bool>("directory"));
    if (!parsed) return fail(parsed.error());
    auto& [title, multiple, directory] = *parsed;
    shell::OpenDialog request{title.value_or(""), filters_of(args.object().value("filters", Json())),
                              multiple.value_or(false), directory.value_or(false)};
    auto chosen = ctx.dialogs.open(request);
    if (!chosen) return fail(chosen.error());
    if (!*chosen) return Json(nullptr);
    Json paths = Json::array();
    for (const auto& p : **chosen) paths.push_back(p.string());
    return request.multiple ? paths : (paths.empty() ? Json(nullptr) : paths[0]);
}

Reply save(const Args& args, Context& ctx) {
    auto parsed = parse(args, optional<std::string>("title"), optional<std::string>("defaultPath"));
    if (!parsed) return fail(parsed.error());
    auto& [title, default_path] = *parsed;
    shell::SaveDialog request{title.value_or(""), default_path.value_or(""), std::nullopt,
                              filters_of(args.object().value("filters", Json()))};
    auto chosen = ctx.dialogs.save(request);
    if (!chosen) return fail(chosen.error());
    return *chosen ? Json((*chosen)->string()) : Json(nullptr);
}

}  // namespace

std::shared_ptr<shell::Plugin> make_dialog() {
    shell::CommandTable table;
    table.add({"message", shell::RunsOn::async, message});
    table.add({"ask", shell::RunsOn::async, ask});
    table.add({"open", shell::RunsOn::async, open});
    table.add({"save", shell::RunsOn::async, save});
    return std::make_shared<shell::TablePlugin>("dialog", std::move(table));
}

}  // namespace qav::plugins
