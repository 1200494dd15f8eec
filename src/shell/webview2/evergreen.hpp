#pragma once
// Finding the installed Evergreen WebView2 runtime and creating its environment, the work the SDK's
// loader DLL would do: the executable then needs nothing beside it.
#include <expected>
#include <filesystem>
#include <string>

#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

// The runtime's client library (EmbeddedBrowserWebView.dll) for this process's architecture, from the
// per-machine install, else the per-user one; a description of the failure when none is installed.
std::expected<std::filesystem::path, std::string> find_runtime();

// Where the runtime's installer records a version folder, and the client library inside it.
std::filesystem::path client_library_in(const std::filesystem::path& version_folder);
// A version the installer records: four numbers, not 0.0.0.0 (what an uninstall leaves behind).
bool is_installed_version(std::wstring_view version);

// Loads the client library (kept loaded for the life of the process) and starts creating an
// environment; `created` is called later, on this thread's message loop.
HRESULT create_environment(const std::filesystem::path& client_library, const std::wstring& user_data_folder,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* created);

}  // namespace qav::shell::webview2
