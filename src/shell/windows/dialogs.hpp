#pragma once
// Native dialogs on Windows: the common item dialogs for files and folders, message boxes for the
// rest, all owned by the main window. The window's thread must have joined a single-threaded COM
// apartment (CoInitializeEx with COINIT_APARTMENTTHREADED) before the first dialog.
#include <memory>
#include <string>

#include "shell/dialogs.hpp"  // before windows.h: the networking headers under it come first

#include <windows.h>

namespace qav::shell::windows {

std::shared_ptr<DialogService> make_dialog_service(HWND parent);

// A filter's patterns as the dialogs take them: "*.mp4;*.mov"; "*" or no extension at all is "*.*".
std::wstring filter_spec(const FileFilter& filter);

}  // namespace qav::shell::windows
