#include "lib/config.hpp"

namespace qav {

// The shipped build: native dialogs, no automation.
shell::BuildFlavor build_flavor() { return {}; }

}  // namespace qav
