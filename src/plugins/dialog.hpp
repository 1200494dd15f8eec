#pragma once
#include <memory>

#include "shell/plugin.hpp"

namespace qav::plugins {

// Native message boxes and file dialogs for the page. The page's alert() and confirm() already
// show native message boxes through the window; native commands use the same dialog service.
std::shared_ptr<shell::Plugin> make_dialog();

}  // namespace qav::plugins
