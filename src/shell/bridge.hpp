#pragma once
// The command bridge: receives a call from the page on the window's thread, checks where it came
// from, routes it to a plugin or to the application's command table, parses nothing itself (the
// command does) and delivers exactly one reply on the window's thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/channel.hpp"
#include "shell/command.hpp"
#include "shell/grant.hpp"
#include "shell/plugin.hpp"
#include "shell/reply.hpp"
#include "shell/url.hpp"

namespace qav::shell {

struct BridgeCall {
    std::string name;
    Json args;            // the object of named arguments
    std::string origin;   // the Origin the web view sent with the call
    std::string key;      // the per-process key the page's bridge script sent
    std::string window;   // the label of the window whose page called
    OpenPagePipe page_pipe;  // set when the calling page can take large byte replies by pipe
};

using Responder = std::function<void(Reply)>;

// The text by which a channel travels on the bridge: this prefix and the page's callback number.
inline constexpr std::string_view channel_prefix = "qav-channel:";

class Bridge {
public:
    struct Setup {
        Origin app_origin;
        std::string key;
        const CommandTable* commands;
        std::vector<std::shared_ptr<Plugin>> plugins;
        Grant grant;
        Context* context;
        PostToMain post_to_main;
        std::shared_ptr<ChannelSink> channels;
    };

    explicit Bridge(Setup setup);

    // Runs on the window's thread; respond is called exactly once, on the window's thread.
    void dispatch(BridgeCall call, Responder respond) const;

private:
    bool trusted(const BridgeCall& call) const;
    void run(const Command& command, BridgeCall call, Responder respond) const;
    std::expected<ProgressChannel, std::string> resolve_channel(std::string_view text) const;

    Setup setup_;
};

}  // namespace qav::shell
