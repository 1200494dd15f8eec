// qav-test.exe where no WebView2 runtime is installed (as under Wine): the user is told, then the
// process ends with the shell's description and a failure status.
#include "shell/webview2/evergreen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace qav::webview2_test {
namespace {

// The path of a file in the folder of the running test program, where qav-test.exe is expected.
std::filesystem::path beside_this_program(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / name;
}

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MissingRuntime, TheUserIsToldWhereToGetItAndTheProcessFails) {
    // Only meaningful where find_runtime fails, since the child would otherwise start normally.
    if (shell::webview2::find_runtime()) GTEST_SKIP() << "a WebView2 runtime is installed";
    auto program = beside_this_program(L"qav-test.exe");
    ASSERT_TRUE(std::filesystem::exists(program)) << program.string();
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The child writes each dialog it shows to this log. It is removed first so lines from an
    // earlier run cannot pass.
    auto log = std::filesystem::path(temp) / L"qav-missing-runtime-dialogs.log";
    auto errors = std::filesystem::path(temp) / L"qav-missing-runtime-stderr.txt";
    std::filesystem::remove(log);

    // bInheritHandle is TRUE and CreateProcessW is told to inherit, so the child writes its stdout
    // and stderr into this file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE error_file = ::CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(error_file, INVALID_HANDLE_VALUE);
    ::SetEnvironmentVariableW(L"QAV_TEST_DIALOG_LOG", log.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = error_file;
    startup.hStdOutput = error_file;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process{};
    // The path is quoted so that a folder with spaces stays one argument.
    std::wstring command = L"\"" + program.wstring() + L"\"";
    // The child inherits the environment as it is now, so the log variable is set just before the
    // call and cleared right after.
    BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                    &startup, &process);
    ::SetEnvironmentVariableW(L"QAV_TEST_DIALOG_LOG", nullptr);
    ::CloseHandle(error_file);
    ASSERT_TRUE(started);
    // Waits up to 30 s; a child still running is ended with status 1 so its handles can be closed
    // before the assertion fails.
    DWORD waited = ::WaitForSingleObject(process.hProcess, 30000);
    if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Asserted only after both handles are closed, so a failure here leaks neither.
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "qav-test.exe still ran after 30 s";

    EXPECT_NE(status, 0u);
    std::string stderr_text = read(errors);
    EXPECT_TRUE(stderr_text.starts_with("error while running QAV: ")) << stderr_text;
    EXPECT_NE(stderr_text.find("WebView2"), std::string::npos) << stderr_text;

    std::istringstream lines(read(log));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << "no dialog was shown";
    // Parsing without exceptions turns a malformed line into a discarded value instead of throwing
    // from parse.
    auto shown = nlohmann::json::parse(line, nullptr, false);
    EXPECT_EQ(shown.value("kind", ""), "message");
    EXPECT_EQ(shown.value("title", ""), "QAV");
    std::string text = shown.value("text", "");
    EXPECT_NE(text.find("WebView2 Runtime, which cannot be found"), std::string::npos) << text;
    EXPECT_NE(text.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos) << text;
    // Exactly one dialog is expected.
    EXPECT_FALSE(std::getline(lines, line)) << "one message only";
    std::filesystem::remove(log);
    std::filesystem::remove(errors);
}

}  // namespace
}  // namespace qav::webview2_test
