#pragma once
// Dialog answers for the test build, so end-to-end tests can drive file dialogs: each dialog takes
// the next line of the file named by QAV_TEST_DIALOG_ANSWERS (and removes it). A line is a path,
// several paths separated by "|", or "cancel", optionally after "delay=MS:" to keep the dialog
// open for MS milliseconds before it answers (e.g. "delay=2000:/tmp/a.mp4"). Message boxes (and
// the page's alert() and confirm()) are answered "OK" at once.
#include <memory>

#include "shell/dialogs.hpp"

namespace qav {

std::shared_ptr<shell::DialogService> make_scripted_dialogs();

}  // namespace qav
