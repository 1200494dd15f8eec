#include "lib/config.hpp"

namespace qav {

// The shipped build: native dialogs, no automation.
shell::BuildFlavor build_flavor() { return {}; }

std::shared_ptr<platform::Services> platform_services() { return platform::system_services(); }

}  // namespace qav
