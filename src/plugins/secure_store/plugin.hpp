#pragma once
#include <memory>
#include <string>

#include "shell/plugin.hpp"

namespace qav::plugins {

// The "secure-store" plugin: the login kept in the operating system's credential store, under the
// application identifier as the service name.
std::shared_ptr<shell::Plugin> make_secure_store(std::string service);

}  // namespace qav::plugins
