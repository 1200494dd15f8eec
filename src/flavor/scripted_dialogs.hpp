#pragma once
// Dialog answers for the test build, so end-to-end tests can drive file dialogs: each dialog takes
// the next line of the file named by QAV_TEST_DIALOG_ANSWERS (and removes it). A line is a path,
// several paths separated by "|", or "cancel". Message boxes are answered "OK".
#include <memory>

#include "shell/dialogs.hpp"

namespace qav {

std::shared_ptr<shell::DialogService> make_scripted_dialogs();

}  // namespace qav
