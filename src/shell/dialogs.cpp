/*
 * Turns each DialogService call into a task. The request moves into a lambda that shows the dialog
 * given a completion callback, and on_main_until runs that lambda on the window's thread. The task
 * then resumes with whatever value the dialog passes to done.
 */
#include "shell/dialogs.hpp"

#include "shell/runtime.hpp"

namespace qav::shell {

// Each lambda is named before its co_await (see task.hpp).

Task<OpenResult> open_dialog(Context& ctx, OpenDialog request) {
    // The lambda is mutable so its captured request can be moved into the service call; the
    // service is captured by reference, so ctx.dialogs must outlive the wait.
    auto show = [&dialogs = ctx.dialogs, request = std::move(request)](Done<OpenResult> done) mutable {
        dialogs.open(std::move(request), std::move(done));
    };
    co_return co_await ctx.runtime.on_main_until<OpenResult>(std::move(show));
}

Task<SaveResult> save_dialog(Context& ctx, SaveDialog request) {
    auto show = [&dialogs = ctx.dialogs, request = std::move(request)](Done<SaveResult> done) mutable {
        dialogs.save(std::move(request), std::move(done));
    };
    co_return co_await ctx.runtime.on_main_until<SaveResult>(std::move(show));
}

Task<void> message_dialog(Context& ctx, std::string title, std::string text) {
    auto show = [&dialogs = ctx.dialogs, title = std::move(title), text = std::move(text)](Done<bool> done) mutable {
        dialogs.message(std::move(title), std::move(text), std::move(done));
    };
    // The box's bool only signals that it closed, so it is awaited and dropped.
    co_await ctx.runtime.on_main_until<bool>(std::move(show));
}

Task<bool> ask_dialog(Context& ctx, std::string title, std::string text) {
    auto show = [&dialogs = ctx.dialogs, title = std::move(title), text = std::move(text)](Done<bool> done) mutable {
        dialogs.ask(std::move(title), std::move(text), std::move(done));
    };
    co_return co_await ctx.runtime.on_main_until<bool>(std::move(show));
}

}  // namespace qav::shell
