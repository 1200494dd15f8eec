/*
 * Checks each page call's origin and key, then routes it by name to the application's command
 * table or, under the window's grant, to a plugin's table. The command runs either directly on the
 * window's thread or as a spawned task. Args receives a resolver that turns channel references
 * into progress channels on the shared sink. The sink is flushed before every reply, so channel
 * messages precede the answer, and exceptions become failure replies.
 */
#include "shell/bridge.hpp"

#include <charconv>
#include <exception>

#include "shell/runtime.hpp"

namespace qav::shell {
namespace {

// Compares without an early exit so the key cannot be guessed byte by byte from timing.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Turns an exception from a main-thread command into a failure reply carrying its message.
Reply run_guarded(const Command& command, const Args& args, Context& context) {
    try {
        return command.main(args, context);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// One async call: parses and runs in a task, then replies on the window's thread. The arguments
// (and any channel they hold) live in the command's frame, so they are released before the reply
// is sent and the page sees a channel's end before the command's answer; messages the sink still
// holds back are handed over first.
Task<void> run_task(const Command& command, Args args, Context& context, PostToMain post_to_main,
                    std::shared_ptr<ChannelSink> channels, Responder respond) {
    Reply reply;
    try {
        reply = co_await command.task(std::move(args), context);
    } catch (const std::exception& e) {
        reply = fail(e.what());
    }
    // The responder and reply are moved to the window's thread, because respond must be called
    // there.
    post_to_main([channels = std::move(channels), respond = std::move(respond), reply = std::move(reply)]() mutable {
        if (channels) channels->flush();
        respond(std::move(reply));
    });
}

}  // namespace

Bridge::Bridge(Setup setup) : setup_(std::move(setup)) {}

bool Bridge::trusted(const BridgeCall& call) const {
    auto origin = origin_of(call.origin);
    // An empty configured key rejects every call, whatever key the page sends.
    return origin && *origin == setup_.app_origin && !setup_.key.empty() && same_key(call.key, setup_.key);
}

void Bridge::dispatch(BridgeCall call, Responder respond) const {
    if (!trusted(call)) {
        respond(fail("Command " + call.name + " refused: the call did not come from the application"));
        return;
    }
    constexpr std::string_view plugin_prefix = "plugin:";
    if (!call.name.starts_with(plugin_prefix)) {
        const Command* command = setup_.commands->find(call.name);
        if (command == nullptr) return respond(fail("Command " + call.name + " not found"));
        return run(*command, std::move(call), std::move(respond));
    }
    // A plugin call is named "plugin:name|command", so "plugin:fs|read" gives plugin "fs" and
    // command "read". Without a bar, the command name is empty.
    std::string_view rest = std::string_view(call.name).substr(plugin_prefix.size());
    auto bar = rest.find('|');
    std::string plugin_name(rest.substr(0, bar));
    std::string command_name(bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1));
    const Plugin* plugin = nullptr;
    // The loop does not stop at a match, so when several plugins share a name the last one wins.
    for (const auto& p : setup_.plugins)
        if (p->name() == plugin_name) plugin = p.get();
    if (plugin == nullptr) return respond(fail("plugin " + plugin_name + " not found"));
    // The grant is checked before the command lookup, so a refused call gets the ACL message even
    // when the command does not exist.
    if (!setup_.grant.allows(call.window, plugin_name, command_name))
        return respond(fail("Command " + call.name + " not allowed by ACL"));
    const Command* command = plugin->commands().find(command_name);
    if (command == nullptr) return respond(fail("Command " + call.name + " not found"));
    run(*command, std::move(call), std::move(respond));
}

void Bridge::run(const Command& command, BridgeCall call, Responder respond) const {
    // The resolver captures this bridge, so the bridge must outlive any spawned task whose
    // arguments still hold it.
    auto channels = [this](std::string_view text) { return resolve_channel(text); };
    Args args(command.name, std::move(call.args), channels, std::move(call.page_pipe));
    if (command.runs_on == RunsOn::main_thread) {
        Reply reply = run_guarded(command, args, *setup_.context);
        // Flushing before responding lets the page see channel messages sent during the command
        // before its answer.
        if (setup_.channels) setup_.channels->flush();
        return respond(std::move(reply));
    }
    setup_.context->runtime.spawn(run_task(command, std::move(args), *setup_.context, setup_.post_to_main,
                                           setup_.channels, std::move(respond)));
}

// Accepts the prefix followed by one or more digits that fit in 32 bits. "qav-channel:7" gives
// channel 7, while "qav-channel:", "qav-channel:7x" and values above 4294967295 fail.
std::expected<ProgressChannel, std::string> Bridge::resolve_channel(std::string_view text) const {
    if (!text.starts_with(channel_prefix)) return std::unexpected(std::string("not a progress channel reference"));
    auto digits = text.substr(channel_prefix.size());
    std::uint32_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty())
        return std::unexpected(std::string("not a progress channel reference"));
    return ProgressChannel(id, setup_.channels);
}

}  // namespace qav::shell
