#pragma once
// Commands, registered by name: main-thread commands are plain functions that run and reply on the
// window's thread; async commands are tasks (coroutines) that take their arguments by value into
// their frame and run on the runtime's workers (see runtime.hpp for which thread runs what).
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/args.hpp"
#include "shell/reply.hpp"
#include "shell/state.hpp"
#include "shell/task.hpp"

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

using MainHandler = std::function<Reply(const Args&, Context&)>;
using AsyncHandler = std::function<Task<Reply>(Args, Context&)>;

struct Command {
    std::string name;
    RunsOn runs_on;
    MainHandler main;   // set for main-thread commands
    AsyncHandler task;  // set for async commands
};

// Commands by exact, case-sensitive name.
class CommandTable {
public:
    // e.g. table.add_main("cancel_upload", cancel_upload_command);
    void add_main(std::string name, MainHandler handler);
    // e.g. table.add_async("upload_seed", upload_seed_command), where
    //   shell::Task<shell::Reply> upload_seed_command(shell::Args args, shell::Context& ctx);
    void add_async(std::string name, AsyncHandler handler);
    const Command* find(std::string_view name) const;
    std::size_t size() const { return commands_.size(); }

private:
    void add(Command command);
    std::unordered_map<std::string, Command> commands_;
};

}  // namespace qav::shell
