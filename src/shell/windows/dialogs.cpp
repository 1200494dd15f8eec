/*
 * Shows the Windows common item dialogs and message boxes behind DialogService, each call blocking
 * on the window's thread until the user answers and then handing the answer to its callback.
 * show_open and show_save create the COM dialog and add options, title and filters before calling
 * Show. A cancel becomes an empty optional, any other failure the text built by failure, and each
 * chosen shell item a file-system path through path_of. Com releases each interface it holds when
 * its scope ends, and Filters keeps alive the wide strings its specs point into.
 */
#include "shell/windows/dialogs.hpp"

#include <shobjidl.h>

#include <utility>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"

namespace qav::shell::windows {
namespace {

// Owns one COM interface pointer.
template <typename T>
struct Com {
    // Null until a COM call fills it through put(); with copying deleted, each pointer reaches
    // Release at most once, in the destructor.
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    // Hands the field's address to an out parameter through IID_PPV_ARGS; each Com here is filled
    // once, right after it is constructed.
    T** put() { return &p; }
};

std::string failure(HRESULT result) {
    return "The file dialog could not be shown: " + platform::os_error(static_cast<int>(result)).message;
}

// A dialog the user dismisses reports this HRESULT; callers turn it into an empty result rather
// than an error.
bool cancelled(HRESULT result) { return result == HRESULT_FROM_WIN32(ERROR_CANCELLED); }

// The filters' texts must outlive the dialog's use of them: the specs point into `texts`.
struct Filters {
    // Labels and patterns alternate: texts[2k] is filter k's label and texts[2k+1] its pattern.
    std::vector<std::wstring> texts;
    std::vector<COMDLG_FILTERSPEC> specs;

    explicit Filters(const std::vector<FileFilter>& filters) {
        texts.reserve(filters.size() * 2);
        for (const auto& filter : filters) {
            texts.push_back(platform::widen(filter.label));
            texts.push_back(filter_spec(filter));
        }
        // The specs are built only after texts has stopped growing, so no later push_back can move
        // the strings their c_str pointers refer to.
        for (std::size_t i = 0; i < texts.size(); i += 2) specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    }

    void apply(IFileDialog* dialog) const {
        if (!specs.empty()) dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    }
};

std::expected<std::filesystem::path, std::string> path_of(IShellItem* item) {
    wchar_t* name = nullptr;
    // SIGDN_FILESYSPATH fails for an item with no file-system path, and that failure becomes an
    // error text.
    HRESULT result = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
    if (FAILED(result)) return std::unexpected(failure(result));
    std::filesystem::path path(name);
    ::CoTaskMemFree(name);
    return path;
}

void set_options(IFileDialog* dialog, FILEOPENDIALOGOPTIONS wanted) {
    FILEOPENDIALOGOPTIONS options = 0;
    // Starts from the dialog's current flags so its defaults are kept, then ORs the wanted ones on
    // top.
    dialog->GetOptions(&options);
    // Only real files: a library or a phone's storage has no path to read from.
    dialog->SetOptions(options | wanted | FOS_FORCEFILESYSTEM);
}

OpenResult show_open(HWND parent, const OpenDialog& request) {
    Com<IFileOpenDialog> dialog;
    HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put()));
    if (FAILED(result)) return std::unexpected(failure(result));
    FILEOPENDIALOGOPTIONS wanted = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
    if (request.multiple) wanted |= FOS_ALLOWMULTISELECT;
    if (request.folders) wanted |= FOS_PICKFOLDERS;
    set_options(dialog.p, wanted);
    if (!request.title.empty()) dialog->SetTitle(platform::widen(request.title).c_str());
    // When picking folders, the request's filters are dropped and the dialog gets none.
    Filters filters(request.folders ? std::vector<FileFilter>{} : request.filters);
    filters.apply(dialog.p);

    result = dialog->Show(parent);
    if (cancelled(result)) return std::optional<Paths>{};
    if (FAILED(result)) return std::unexpected(failure(result));
    Com<IShellItemArray> items;
    if (result = dialog->GetResults(items.put()); FAILED(result)) return std::unexpected(failure(result));
    DWORD count = 0;
    items->GetCount(&count);
    Paths paths;
    // If one item fails to give a path, the others are discarded and the whole call fails.
    for (DWORD i = 0; i < count; ++i) {
        Com<IShellItem> item;
        if (result = items->GetItemAt(i, item.put()); FAILED(result)) return std::unexpected(failure(result));
        auto path = path_of(item.p);
        if (!path) return std::unexpected(path.error());
        paths.push_back(std::move(*path));
    }
    return std::optional<Paths>{std::move(paths)};
}

void start_in(IFileDialog* dialog, const std::filesystem::path& folder) {
    Com<IShellItem> item;
    // A folder that cannot be parsed into a shell item is skipped, and the dialog keeps its own
    // starting folder.
    if (SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(item.put()))))
        dialog->SetFolder(item.p);
}

SaveResult show_save(HWND parent, const SaveDialog& request) {
    Com<IFileSaveDialog> dialog;
    HRESULT result = ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put()));
    if (FAILED(result)) return std::unexpected(failure(result));
    set_options(dialog.p, FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST);
    if (!request.title.empty()) dialog->SetTitle(platform::widen(request.title).c_str());
    if (!request.suggested_name.empty()) dialog->SetFileName(platform::widen(request.suggested_name).c_str());
    if (request.start_folder) start_in(dialog.p, *request.start_folder);
    Filters filters(request.filters);
    filters.apply(dialog.p);
    // A name typed without an extension gets the first filter's.
    if (!request.filters.empty() && !request.filters[0].extensions.empty() && request.filters[0].extensions[0] != "*")
        dialog->SetDefaultExtension(platform::widen(request.filters[0].extensions[0]).c_str());

    // With filters {"mp4","mov"}, a typed name clip comes back as clip.mp4.
    result = dialog->Show(parent);
    if (cancelled(result)) return std::optional<std::filesystem::path>{};
    if (FAILED(result)) return std::unexpected(failure(result));
    Com<IShellItem> item;
    if (result = dialog->GetResult(item.put()); FAILED(result)) return std::unexpected(failure(result));
    auto path = path_of(item.p);
    if (!path) return std::unexpected(path.error());
    return std::optional<std::filesystem::path>{std::move(*path)};
}

// Each dialog is modal and answered before its method returns, on the window's thread.
class WindowsDialogs final : public DialogService {
public:
    explicit WindowsDialogs(HWND parent) : parent_(parent) {}

    void open(OpenDialog request, Done<OpenResult> done) override { done(show_open(parent_, request)); }
    void save(SaveDialog request, Done<SaveResult> done) override { done(show_save(parent_, request)); }

    void message(std::string title, std::string text, Done<bool> closed) override {
        box(title, text, MB_OK | MB_ICONINFORMATION);
        // Always reports true, since an information box has only one answer.
        closed(true);
    }

    void ask(std::string title, std::string text, Done<bool> done) override {
        // True only for OK; Cancel or closing the box gives false.
        done(box(title, text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK);
    }

private:
    int box(const std::string& title, const std::string& text, UINT kind) {
        return ::MessageBoxW(parent_, platform::widen(text).c_str(), platform::widen(title).c_str(), kind);
    }

    HWND parent_;
};

}  // namespace

// Builds the patterns in order, so {"mp4","mov"} gives *.mp4;*.mov. A "*" anywhere returns *.* and
// drops the patterns built so far, so {"mp4","*"} gives *.*.
std::wstring filter_spec(const FileFilter& filter) {
    std::wstring spec;
    for (const auto& extension : filter.extensions) {
        if (extension == "*") return L"*.*";
        if (!spec.empty()) spec += L';';
        spec += L"*." + platform::widen(extension);
    }
    return spec.empty() ? L"*.*" : spec;
}

std::shared_ptr<DialogService> make_dialog_service(HWND parent) { return std::make_shared<WindowsDialogs>(parent); }

}  // namespace qav::shell::windows
