#pragma once
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/scheme_setup.hpp"

namespace qav::shell::gtk {

using shell::SchemeSetup;

// Registers the app protocol (the embedded page) and the bridge protocol (command calls) on the
// context, both as secure schemes.
void register_schemes(WebKitWebContext* context, const SchemeSetup& setup);

}  // namespace qav::shell::gtk
