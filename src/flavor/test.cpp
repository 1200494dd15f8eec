#include <cstdlib>

#include "flavor/scripted_dialogs.hpp"
#include "flavor/simulated_cloud.hpp"
#include "lib/config.hpp"

namespace qav {

// The test build: WebKitWebDriver may drive the window, the page's console goes to standard error,
// and file dialogs are answered from a script instead of a person.
shell::BuildFlavor build_flavor() {
    return {.automation = true, .console_to_stderr = true, .dialogs = make_scripted_dialogs()};
}

// With QAV_TEST_CLOUD naming a script, chosen files are OneDrive placeholders (simulated_cloud.hpp).
std::shared_ptr<platform::Services> platform_services() {
    auto system = platform::system_services();
    return std::getenv("QAV_TEST_CLOUD") != nullptr ? make_simulated_cloud(std::move(system)) : system;
}

}  // namespace qav
