#pragma once
// Native dialogs: shown on the window's thread, answered through a callback, never waited for on a
// thread. A cancelled dialog is an empty optional, never a failure.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/command.hpp"
#include "shell/task.hpp"

namespace qav::shell {

struct FileFilter {
    std::string label;
    std::vector<std::string> extensions;  // without dots; "*" matches every file
};

struct OpenDialog {
    std::string title;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool folders = false;
};

struct SaveDialog {
    std::string title;
    std::string suggested_name;
    std::optional<std::filesystem::path> start_folder;
    std::vector<FileFilter> filters;
};

using Paths = std::vector<std::filesystem::path>;

using OpenResult = std::expected<std::optional<Paths>, std::string>;
using SaveResult = std::expected<std::optional<std::filesystem::path>, std::string>;

// A backend's dialogs. Every method is called on the window's thread and returns at once; done is
// called exactly once, on the window's thread, when the dialog closes (possibly before the method
// returns, for dialogs answered without a person).
class DialogService {
public:
    virtual ~DialogService() = default;

    // The chosen files or folders in the dialog's order; nullopt when cancelled.
    virtual void open(OpenDialog request, Done<OpenResult> done) = 0;
    virtual void save(SaveDialog request, Done<SaveResult> done) = 0;
    virtual void message(std::string title, std::string text, Done<bool> closed) = 0;  // closed(true)
    // true for OK, false for Cancel or a dismissed box.
    virtual void ask(std::string title, std::string text, Done<bool> done) = 0;
};

// From a task: show the dialog on the window's thread; the task waits without holding a worker.
Task<OpenResult> open_dialog(Context& ctx, OpenDialog request);
Task<SaveResult> save_dialog(Context& ctx, SaveDialog request);
Task<void> message_dialog(Context& ctx, std::string title, std::string text);
Task<bool> ask_dialog(Context& ctx, std::string title, std::string text);

}  // namespace qav::shell
