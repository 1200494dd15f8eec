#pragma once
#include "shell/command.hpp"

namespace qav {

// The application's own native commands, by exact name.
shell::CommandTable command_table();

}  // namespace qav
