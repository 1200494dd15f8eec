#pragma once
#include <memory>

#include "shell/plugin.hpp"

namespace qav::plugins {

// Opens URLs in the system's default handler (mail, telephone, http and https only) and reveals
// files in their folder. Its page script sends links meant for a new window to the same place.
std::shared_ptr<shell::Plugin> make_opener();

}  // namespace qav::plugins
