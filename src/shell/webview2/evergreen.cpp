#include "shell/webview2/evergreen.hpp"

#include <array>
#include <optional>


namespace qav::shell::webview2 {
namespace {

// The Evergreen runtime's product code; its installer writes its folder under ClientState and its
// version under Clients.
constexpr const wchar_t* client_state_key =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* clients_key = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

#if defined(_M_ARM64) || defined(__aarch64__)
constexpr const wchar_t* architecture = L"arm64";
#elif defined(_M_X64) || defined(__x86_64__)
constexpr const wchar_t* architecture = L"x64";
#else
constexpr const wchar_t* architecture = L"x86";
#endif

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view) {
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    if (::RegGetValueW(root, key, name, RRF_RT_REG_SZ | view, nullptr, buffer, &size) != ERROR_SUCCESS) return std::nullopt;
    std::wstring text(buffer);
    if (text.empty()) return std::nullopt;
    return text;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The folder of an installed version under an install root ("…\Microsoft\EdgeWebView\Application").
std::optional<std::filesystem::path> under_install_root(const wchar_t* variable, std::wstring_view version) {
    wchar_t root[MAX_PATH];
    DWORD length = ::GetEnvironmentVariableW(variable, root, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return std::filesystem::path(root) / L"Microsoft" / L"EdgeWebView" / L"Application" / std::wstring(version);
}

}  // namespace

std::filesystem::path client_library_in(const std::filesystem::path& version_folder) {
    return version_folder / L"EBWebView" / architecture / L"EmbeddedBrowserWebView.dll";
}

bool is_installed_version(std::wstring_view version) {
    int parts = 0;
    bool digits = false, nonzero = false;
    for (wchar_t c : version) {
        if (c == L'.') {
            if (!digits) return false;
            ++parts;
            digits = false;
        } else if (c >= L'0' && c <= L'9') {
            digits = true;
            nonzero = nonzero || c != L'0';
        } else {
            return false;
        }
    }
    return digits && parts == 3 && nonzero;
}

std::expected<std::filesystem::path, std::string> find_runtime() {
    // Per-machine installs first, then the user's own; the 32-bit view is where the installer writes
    // on 64-bit Windows, the 64-bit view is read too for installs that wrote there.
    const std::array<std::pair<HKEY, REGSAM>, 4> places{{{HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY},
                                                          {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY},
                                                          {HKEY_CURRENT_USER, RRF_SUBKEY_WOW6432KEY},
                                                          {HKEY_CURRENT_USER, RRF_SUBKEY_WOW6464KEY}}};
    for (auto [root, view] : places) {
        if (auto folder = registry_text(root, client_state_key, L"EBWebView", view)) {
            if (auto library = client_library_in(*folder); is_file(library)) return library;
        }
        auto version = registry_text(root, clients_key, L"pv", view);
        if (!version || !is_installed_version(*version)) continue;
        const wchar_t* roots = root == HKEY_LOCAL_MACHINE ? L"ProgramFiles(x86)" : L"LOCALAPPDATA";
        for (const wchar_t* variable : {roots, L"ProgramFiles"}) {
            auto folder = under_install_root(variable, *version);
            if (folder && is_file(client_library_in(*folder))) return client_library_in(*folder);
        }
    }
    return std::unexpected(std::string("the Microsoft Edge WebView2 Runtime cannot be found"));
}

HRESULT create_environment(const std::filesystem::path& client_library, const std::wstring& user_data_folder,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* created) {
    // The client library's entry point, as the SDK's loader calls it: whether to join a running
    // browser process of the same user data folder, the kind of runtime (0: installed Evergreen), the
    // folder, the options and the completion handler.
    using Create = HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, IUnknown*,
                                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    HMODULE library = ::LoadLibraryExW(client_library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(::GetProcAddress(library, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (create == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
    return create(true, 0, user_data_folder.c_str(), options, created);
}

}  // namespace qav::shell::webview2
