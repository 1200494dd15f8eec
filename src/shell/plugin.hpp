#pragma once
// A plugin adds commands under "plugin:NAME|CMD" and may inject a script into every page load.
#include <string>
#include <string_view>

#include "shell/command.hpp"

namespace qav::shell {

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // Script run at the start of every page load in the top frame; empty for none.
    virtual std::string init_script() const { return {}; }
    // Called once when the application is built, before the window opens.
    virtual void setup(Context&) {}
    virtual const CommandTable& commands() const = 0;
};

// A plugin that is nothing but a name, its commands and perhaps a page script.
class TablePlugin final : public Plugin {
public:
    TablePlugin(std::string name, CommandTable commands, std::string script = {})
        : name_(std::move(name)), commands_(std::move(commands)), script_(std::move(script)) {}
    std::string_view name() const override { return name_; }
    std::string init_script() const override { return script_; }
    const CommandTable& commands() const override { return commands_; }

private:
    std::string name_;
    CommandTable commands_;
    std::string script_;
};

}  // namespace qav::shell
