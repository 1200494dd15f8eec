#include "flavor/scripted_dialogs.hpp"
#include "lib/config.hpp"

namespace qav {

// The test build: WebKitWebDriver may drive the window, the page's console goes to standard error,
// and file dialogs are answered from a script instead of a person.
shell::BuildFlavor build_flavor() {
    return {.automation = true, .console_to_stderr = true, .dialogs = make_scripted_dialogs()};
}

}  // namespace qav
