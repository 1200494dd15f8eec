/*
 * Bridge handlers for downloads, teaser saves, text saves, sharing and cancelling downloads. Each
 * parses its named arguments, fails with the parser's text when they are wrong, takes the shared
 * Downloads state from the context and turns the outcome into a reply: an error's text through
 * fail, a saved path as text, and no path as null.
 */
#include "files/save_commands.hpp"

#include "files/download_file.hpp"
#include "files/save_teaser.hpp"
#include "files/save_text.hpp"
#include "platform/text.hpp"
#include "shell/command_kit.hpp"

namespace qav::files {
namespace {

using namespace shell::kit;

// One Downloads object in the context's state serves every handler, so cancel_download_command
// reaches the running registry that download_file_command's downloads use.
Downloads& downloads_of(Context& ctx) { return ctx.state.get<Downloads>(); }

// Paths reach the page as text; bytes that are not UTF-8 become U+FFFD.
Json path_json(const std::filesystem::path& path) { return platform::path_text(path); }

}  // namespace

shell::Task<Reply> download_file_command(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("url"), required<std::string>("defaultName"),
                        optional<shell::ProgressChannel>("onProgress"), optional<std::string>("downloadId"));
    if (!parsed) co_return fail(parsed.error());
    auto& [url, default_name, channel, download_id] = *parsed;
    // Progress is left empty and only filled in below when the page passed a channel.
    DownloadFileRequest request{std::move(url), std::move(default_name), {}, std::move(download_id)};
    if (channel) request.progress = download_progress_over(std::move(*channel));
    auto saved = co_await download_file(ctx, downloads_of(ctx), std::move(request));
    if (!saved) co_return fail(saved.error());
    // An empty inner result gives null rather than a path.
    co_return *saved ? path_json(**saved) : Json(nullptr);
}

shell::Task<Reply> save_teaser_command(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("baseUrl"), required<std::string>("path"),
                        required<std::string>("fileName"));
    if (!parsed) co_return fail(parsed.error());
    auto& [base_url, path, file_name] = *parsed;
    TeaserRequest request{std::move(base_url), std::move(path), std::move(file_name)};
    auto saved = co_await save_teaser(ctx.runtime, downloads_of(ctx), std::move(request));
    if (!saved) co_return fail(saved.error());
    // save_teaser always yields a path on success, so there is no null case here.
    co_return path_json(*saved);
}

shell::Task<Reply> save_text_command(Args args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("defaultName"), required<std::string>("contents"));
    if (!parsed) co_return fail(parsed.error());
    auto& [default_name, contents] = *parsed;
    auto saved = co_await save_text(ctx, downloads_of(ctx), std::move(default_name), std::move(contents));
    if (!saved) co_return fail(saved.error());
    co_return *saved ? path_json(**saved) : Json(nullptr);
}

// The arguments are still parsed, so a malformed call fails the same way as on other platforms; a
// valid one always fails with no_share_sheet.
shell::Task<Reply> share_native_command(Args args, Context&) {
    auto parsed = parse(args, required<std::string>("text"), required<std::string>("baseUrl"),
                        optional<std::string>("teaser"), required<std::string>("fileName"));
    if (!parsed) co_return fail(parsed.error());
    co_return fail(std::string(no_share_sheet));
}

Reply cancel_download_command(const Args& args, Context& ctx) {
    auto parsed = parse(args, required<std::string>("downloadId"));
    if (!parsed) return fail(parsed.error());
    // Replies null whether or not a download with that id was running.
    downloads_of(ctx).running.cancel(std::get<0>(*parsed));
    return Json(nullptr);
}

}  // namespace qav::files
