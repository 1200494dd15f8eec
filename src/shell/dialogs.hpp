#pragma once
// Native dialogs as a service that command tasks call from worker threads. Implementations show the
// dialog on the window's thread and block the calling task until it closes. A cancelled dialog is
// an empty optional, never a failure.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

class DialogService {
public:
    virtual ~DialogService() = default;

    // The chosen files or folders in the dialog's order; nullopt when cancelled.
    virtual std::expected<std::optional<Paths>, std::string> open(const OpenDialog& request) = 0;
    virtual std::expected<std::optional<std::filesystem::path>, std::string> save(const SaveDialog& request) = 0;
    virtual void message(const std::string& title, const std::string& text) = 0;
    virtual bool ask(const std::string& title, const std::string& text) = 0;
};

}  // namespace qav::shell
