#pragma once

namespace qav {

// Assembles the whole application, opens the main window and runs until the window is closed.
// The only place the application is configured.
void run();

}  // namespace qav
