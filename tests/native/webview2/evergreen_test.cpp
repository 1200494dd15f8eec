// Finding the installed runtime the way its installer records it, in a registry and folders of the test's own.
#include "shell/webview2/evergreen.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/windows/wide.hpp"

namespace qav::webview2_test {
namespace {

using namespace shell::webview2;

constexpr const wchar_t* client_state =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* clients = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

TEST(Evergreen, InstalledVersions) {
    struct Case {
        const wchar_t* version;
        bool installed;
    };
    const Case cases[] = {{L"131.0.2903.40", true}, {L"0.0.0.0", false}, {L"", false},
                          {L"1.2.3", false},        {L"1.2.3.4.5", false}, {L"1..3.4", false},
                          {L"a.b.c.d", false},      {L"1.0.0.0", true}};
    for (const Case& c : cases) EXPECT_EQ(is_installed_version(c.version), c.installed) << platform::narrow_lossy(c.version);
}

// Writes the user's registry as a per-user install would, and removes it again.
class UserInstall : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY key = nullptr;
        // A machine-wide runtime (a real Windows) is found first; the per-user lookup is then not reached.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, clients, 0, KEY_READ | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS) {
            ::RegCloseKey(key);
            GTEST_SKIP() << "a machine-wide WebView2 runtime is installed";
        }
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        root_ = std::filesystem::path(temp) / L"qav-evergreen-test";
        std::filesystem::remove_all(root_);
    }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\EdgeUpdate");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    static void set(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    static void make_library(const std::filesystem::path& version_folder) {
        auto library = client_library_in(version_folder);
        std::filesystem::create_directories(library.parent_path());
        std::ofstream(library) << "not a library";
    }
    std::filesystem::path root_;
};

TEST_F(UserInstall, MissingRuntimeIsReportedNotGuessed) {
    auto found = find_runtime();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "the Microsoft Edge WebView2 Runtime cannot be found");

    // A recorded folder without the library, or a version left by an uninstall, is no runtime.
    set(client_state, L"EBWebView", (root_ / L"131.0.2903.40").wstring());
    set(clients, L"pv", L"0.0.0.0");
    EXPECT_FALSE(find_runtime());
}

TEST_F(UserInstall, FoundByTheFolderItsInstallerRecords) {
    auto version_folder = root_ / L"131.0.2903.40";
    make_library(version_folder);
    set(client_state, L"EBWebView", version_folder.wstring());
    auto found = find_runtime();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, client_library_in(version_folder));
    EXPECT_EQ(found->filename(), L"EmbeddedBrowserWebView.dll");

    // Not a loadable library: creating the environment fails with the system's code, no crash.
    EXPECT_TRUE(FAILED(create_environment(*found, (root_ / L"data").wstring(), nullptr, nullptr)));
}

TEST_F(UserInstall, FoundByItsVersionUnderTheUsersInstallRoot) {
    wchar_t local[MAX_PATH];
    ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
    auto saved = std::wstring(local);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", root_.c_str()));
    auto version_folder = root_ / L"Microsoft" / L"EdgeWebView" / L"Application" / L"131.0.2903.40";
    make_library(version_folder);
    set(clients, L"pv", L"131.0.2903.40");
    auto found = find_runtime();
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", saved.c_str());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, client_library_in(version_folder));
}

}  // namespace
}  // namespace qav::webview2_test
