/*
 * Keeps commands in a map keyed by exact name; the two public adders each fill one handler slot
 * and pass through add, which rejects a second registration of the same name.
 */
#include "shell/command.hpp"

#include <stdexcept>

namespace qav::shell {

void CommandTable::add(Command command) {
    // The name is copied first because command is moved into the map, and the error message still
    // needs it when the insert fails.
    std::string name = command.name;
    if (!commands_.emplace(name, std::move(command)).second)
        throw std::logic_error("command registered twice: " + name);
}

void CommandTable::add_main(std::string name, MainHandler handler) {
    add({std::move(name), RunsOn::main_thread, std::move(handler), {}});
}

void CommandTable::add_async(std::string name, AsyncHandler handler) {
    add({std::move(name), RunsOn::async, {}, std::move(handler)});
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(std::string(name));
    return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace qav::shell
