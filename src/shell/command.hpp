#pragma once
// Commands: plain functions registered by name, run on the window's thread or as async tasks.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/args.hpp"
#include "shell/reply.hpp"
#include "shell/state.hpp"

namespace qav::shell {

class Runtime;
class DialogService;
struct Grant;

// What a command body may use besides its arguments.
struct Context {
    StateRegistry& state;
    Runtime& runtime;
    DialogService& dialogs;
    const Grant& grant;  // the calling window's grant, for URL scopes
};

enum class RunsOn { main_thread, async };

using Handler = std::function<Reply(const Args&, Context&)>;

struct Command {
    std::string name;
    RunsOn runs_on;
    Handler handler;
};

// Commands by exact, case-sensitive name.
class CommandTable {
public:
    void add(Command command);
    const Command* find(std::string_view name) const;
    std::size_t size() const { return commands_.size(); }

private:
    std::unordered_map<std::string, Command> commands_;
};

}  // namespace qav::shell
