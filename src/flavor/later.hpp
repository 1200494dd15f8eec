#pragma once
#include "shell/command.hpp"

namespace qav {

// On the window's thread: runs work there after delay_ms (at once when 0), like a person answering.
void run_later(unsigned delay_ms, shell::Work work);

}  // namespace qav
