#pragma once
#include <memory>
#include <string>

#include "plugins/secure_store/credential_store.hpp"
#include "shell/plugin.hpp"

namespace qav::plugins {

// The "secure-store" plugin: short texts (the page keeps its login there) in the operating system's
// credential store, under the application identifier as the service name.
//   available -> true;  get {key} -> text or null;  set {key, value} -> null;  delete {key} -> null
std::shared_ptr<shell::Plugin> make_secure_store(std::string service);

// The same plugin over a given store (tests use a fake or a real Secret Service).
std::shared_ptr<shell::Plugin> make_secure_store(std::shared_ptr<CredentialStore> store);

}  // namespace qav::plugins
