// Finding the installed runtime the way its installer records it, in a registry and folders of the test's own.
#include "shell/webview2/evergreen.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/windows/wide.hpp"

namespace qav::webview2_test {
namespace {

using namespace shell::webview2;

// The installer records the version folder under EBWebView in this key and the version under pv in
// `clients`, as the tests below write them.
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

// Opens in the 32-bit view, where the installer writes, so a key registered only there still
// counts.
bool key_exists(HKEY root, const wchar_t* key) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, key, 0, KEY_READ | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS) return false;
    ::RegCloseKey(opened);
    return true;
}

// Writes the registry as the runtime's installer would, in keys of its own that it removes again; on
// a machine with a runtime of its own the test does not run.
class UserInstall : public ::testing::Test {
protected:
    // Skips if any of the four root and key pairs exists, since TearDown would otherwise delete a
    // real runtime's registration. On a skip root_ stays empty, which TearDown checks.
    void SetUp() override {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const wchar_t* key : {client_state, clients})
                if (key_exists(root, key)) GTEST_SKIP() << "a WebView2 runtime is registered on this machine";
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        root_ = std::filesystem::path(temp) / L"qav-evergreen-test";
        // Cleared first so files from an interrupted run cannot make a runtime appear.
        std::filesystem::remove_all(root_);
    }
    void TearDown() override {
        if (root_.empty()) return;  // skipped
        // Deletes from both registry views under both roots; the results are ignored because most
        // of these keys never exist.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const wchar_t* key : {client_state, clients}) {
                ::RegDeleteKeyExW(root, key, KEY_WOW64_32KEY, 0);
                ::RegDeleteKeyExW(root, key, KEY_WOW64_64KEY, 0);
            }
        std::error_code ignored;
        // The error_code overload does not throw, so a file still in use cannot make TearDown
        // fail.
        std::filesystem::remove_all(root_, ignored);
    }
    // Sets a value in the 32-bit view, where the installer writes.
    static bool set(const wchar_t* key, const wchar_t* name, const std::wstring& value, HKEY root = HKEY_CURRENT_USER) {
        HKEY opened = nullptr;
        // RegCreateKeyExW also opens an existing key, so setting twice under one key only adds or
        // replaces values.
        if (::RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &opened, nullptr) != ERROR_SUCCESS)
            return false;
        // The byte count includes the terminating null, as REG_SZ values carry it.
        LSTATUS status = ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(opened);
        return status == ERROR_SUCCESS;
    }
    static void make_library(const std::filesystem::path& version_folder) {
        // A file at the path client_library_in gives for the folder; its text is no library, so
        // finding it works but loading it fails.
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
    ASSERT_TRUE(set(client_state, L"EBWebView", (root_ / L"131.0.2903.40").wstring()));
    // Both entries are present yet neither names a runtime: the folder lacks the library, and the
    // version is all zeros.
    ASSERT_TRUE(set(clients, L"pv", L"0.0.0.0"));
    EXPECT_FALSE(find_runtime());
}

TEST_F(UserInstall, FoundByTheFolderItsInstallerRecords) {
    auto version_folder = root_ / L"131.0.2903.40";
    make_library(version_folder);
    ASSERT_TRUE(set(client_state, L"EBWebView", version_folder.wstring()));
    auto found = find_runtime();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, client_library_in(version_folder));
    EXPECT_EQ(found->filename(), L"EmbeddedBrowserWebView.dll");

    // Not a loadable library: creating the environment fails with the system's code, no crash.
    EXPECT_TRUE(FAILED(create_environment(*found, (root_ / L"data").wstring(), nullptr, nullptr)));
}

// LOCALAPPDATA is pointed into root_ so the per-user install root is the test's own. It is
// restored right after find_runtime, before any assertion can return early.
TEST_F(UserInstall, FoundByItsVersionUnderTheUsersInstallRoot) {
    wchar_t local[MAX_PATH];
    ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
    auto saved = std::wstring(local);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", root_.c_str()));
    auto version_folder = root_ / L"Microsoft" / L"EdgeWebView" / L"Application" / L"131.0.2903.40";
    make_library(version_folder);
    // Only a version is recorded, with no folder, so the path must come from the install root and
    // this version.
    ASSERT_TRUE(set(clients, L"pv", L"131.0.2903.40"));
    auto found = find_runtime();
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", saved.c_str());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, client_library_in(version_folder));
}

// Both folders hold a library and both are registered; the machine's must win. If writing the
// machine's registry fails, as without rights to it, the test skips rather than fails.
TEST_F(UserInstall, APerMachineInstallComesBeforeTheUsersOwn) {
    auto machine = root_ / L"machine" / L"131.0.2903.40";
    auto user = root_ / L"user" / L"132.0.2957.11";
    make_library(machine);
    make_library(user);
    ASSERT_TRUE(set(client_state, L"EBWebView", user.wstring()));
    if (!set(client_state, L"EBWebView", machine.wstring(), HKEY_LOCAL_MACHINE))
        GTEST_SKIP() << "the machine's registry cannot be written here";
    auto found = find_runtime();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, client_library_in(machine));
}

}  // namespace
}  // namespace qav::webview2_test
