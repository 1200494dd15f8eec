/*
 * Gives the page four dialog commands: message, ask, open and save. Each one parses its arguments,
 * fills in defaults such as the title "QAV", and awaits the shell's dialog. It turns chosen paths
 * into text, and a cancelled dialog into null. make_dialog registers them in a command table under
 * the plugin name "dialog".
 */
#include "plugins/dialog.hpp"

#include "platform/text.hpp"
#include "shell/command_kit.hpp"
#include "shell/dialogs.hpp"

namespace qav::plugins {
namespace {

using namespace shell::kit;

// A missing or non-array filters value gives no filters. A filter without a name is called
// "Files", and non-string extensions are dropped.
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

shell::Task<Reply> message(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("message"), optional<std::string>("title"));
    if (!parsed) co_return fail(parsed.error());
    auto& [text, title] = *parsed;
    co_await shell::message_dialog(ctx, title.value_or("QAV"), text);
    // The reply is null once the box has been closed.
    co_return Json(nullptr);
}

shell::Task<Reply> ask(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("message"), optional<std::string>("title"));
    if (!parsed) co_return fail(parsed.error());
    auto& [text, title] = *parsed;
    co_return Json(co_await shell::ask_dialog(ctx, title.value_or("QAV"), text));
}

shell::Task<Reply> open(Args args, Context& ctx) {
    auto parsed = parse(args, optional<std::string>("title"), optional<bool>("multiple"), optional<bool>("directory"));
    if (!parsed) co_return fail(parsed.error());
    auto& [title, multiple, directory] = *parsed;
    // An untitled dialog gets an empty title, and it picks a single file unless multiple or
    // directory is set.
    shell::OpenDialog request{title.value_or(""), filters_of(args.object().value("filters", Json())),
                              multiple.value_or(false), directory.value_or(false)};
    // Read before the request is moved into the dialog call, which leaves the request unusable.
    bool many = request.multiple;
    auto chosen = co_await shell::open_dialog(ctx, std::move(request));
    if (!chosen) co_return fail(chosen.error());
    // An empty result means the user cancelled, which the page gets as null.
    if (!*chosen) co_return Json(nullptr);
    Json paths = Json::array();
    for (const auto& p : **chosen) paths.push_back(platform::path_text(p));
    // With multiple, the reply is the whole array. Otherwise it is the first path, or null if the
    // dialog returned none.
    co_return many ? paths : (paths.empty() ? Json(nullptr) : paths[0]);
}

shell::Task<Reply> save(Args args, Context& ctx) {
    auto parsed = parse(args, optional<std::string>("title"), optional<std::string>("defaultPath"));
    if (!parsed) co_return fail(parsed.error());
    auto& [title, default_path] = *parsed;
    shell::SaveDialog request{title.value_or(""), default_path.value_or(""), std::nullopt,
                              filters_of(args.object().value("filters", Json()))};
    auto chosen = co_await shell::save_dialog(ctx, std::move(request));
    if (!chosen) co_return fail(chosen.error());
    // Like open: an error fails the command, a cancel gives null, and otherwise the reply is the
    // chosen path as text.
    co_return *chosen ? Json(platform::path_text(**chosen)) : Json(nullptr);
}

}  // namespace

std::shared_ptr<shell::Plugin> make_dialog() {
    shell::CommandTable table;
    // All four commands are registered as async, so the caller is not blocked while a dialog is
    // open.
    table.add_async("message", message);
    table.add_async("ask", ask);
    table.add_async("open", open);
    table.add_async("save", save);
    return std::make_shared<shell::TablePlugin>("dialog", std::move(table));
}

}  // namespace qav::plugins
