// Starting programs and reading the environment on the real system calls.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/windows/process_query.hpp"
#include "platform/services_fixture.hpp"
#include "platform/windows/explorer.hpp"
#include "platform/windows/process.hpp"
#include "platform/windows/system_programs.hpp"

namespace qav::platform {
namespace {

// Parses with the shell's own CommandLineToArgvW. The program name comes back as element 0, and
// the array is freed with LocalFree as that call requires.
std::vector<std::wstring> parsed(const std::wstring& line) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out(words, words + count);
    ::LocalFree(words);
    return out;
}

TEST(CommandLine, TheParserGivesBackEveryArgument) {
    // Each entry covers a quoting case: an empty argument, embedded quotes, a trailing backslash
    // that must survive before a closing quote, doubled backslashes, a backslash before a quote, a
    // comma, parentheses and non-ASCII text.
    std::vector<std::wstring> arguments = {
        L"/FI", L"IMAGENAME eq OneDrive.exe", L"", L"say \"hi\"", L"C:\\with space\\", L"a\\\\b", L"tail\\",
        L"\\\"", L"/select,", L"C:\\Users\\me\\Videos\\QAV\\clip (1).mp4", L"caf\u00e9",
    };
    std::wstring program = L"C:\\Program Files\\x\\prog.exe";
    auto back = parsed(command_line(program, arguments));
    // Element 0 is the program, so there is one more element than there are arguments.
    ASSERT_EQ(back.size(), arguments.size() + 1);
    EXPECT_EQ(back[0], program);
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(back[i + 1], arguments[i]) << i;
}

// Explorer cuts a bare path at a comma, so the path is in quotes even when the parser would not need
// them; the usual parser still reads it back whole.
TEST(CommandLine, ExplorerGetsThePathInQuotesWhateverItHolds) {
    const std::wstring explorer = L"C:\\windows\\explorer.exe";
    struct Case {
        std::wstring file, shown;
    };
    // The third case shows forward slashes reaching Explorer as backslashes.
    for (const auto& [file, shown] : std::vector<Case>{
             {L"D:\\Media,2024\\Videos\\QAV\\clip.mp4", L"D:\\Media,2024\\Videos\\QAV\\clip.mp4"},
             {L"C:\\Users\\me\\My Videos\\clip (1).mp4", L"C:\\Users\\me\\My Videos\\clip (1).mp4"},
             {L"D:/Media/clip.mp4", L"D:\\Media\\clip.mp4"},
         }) {
        auto line = reveal_command_line(explorer, file);
        EXPECT_EQ(line, explorer + L" /select, \"" + shown + L"\"");
        EXPECT_EQ(parsed(line), (std::vector<std::wstring>{explorer, L"/select,", shown}));
    }
}

TEST(Processes, OutputIsCapturedAndArgumentsArriveSeparately) {
    // "one two" travels as a single argument, so echo prints it with its space and the captured
    // output contains it whole.
    auto out = run_captured(system_program(L"cmd.exe"), {L"/c", L"echo", L"one two"}, create_no_window);
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_NE(out->find("one two"), std::string::npos) << *out;
}

// Finds a process whose parent is this one and whose executable matches the name without regard to
// case. The name must be null-terminated, as the literals passed here are.
bool runs_a_child_named(std::wstring_view name) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !found; more = ::Process32NextW(snapshot, &entry))
        found = entry.th32ParentProcessID == ::GetCurrentProcessId() && ::_wcsicmp(entry.szExeFile, name.data()) == 0;
    ::CloseHandle(snapshot);
    return found;
}

// Two captures may run at once (the main thread's and a pool thread's), each with an inheritable pipe.
// A child must get only its own handles: one that also held the other capture's write end would keep
// that capture reading until this child ended.
TEST(Processes, ACapturedChildHoldsNoHandleButItsOwn) {
    // The pipe is inheritable and exists before the capture starts, so a child that inherits
    // handles indiscriminately would receive its write end.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE other_read = nullptr, other_write = nullptr;
    ASSERT_TRUE(::CreatePipe(&other_read, &other_write, &inheritable, 0));
    auto slow = std::async(std::launch::async, [] {
        return run_captured(system_program(L"ping.exe"), {L"-n", L"3", L"127.0.0.1"}, create_no_window);
    });
    // Polls for up to ten seconds until ping shows up as this process's child.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool started = false;
    while (!(started = runs_a_child_named(L"ping.exe")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(started);

    ::CloseHandle(other_write);  // the other capture's own copy: now only a child could still hold it
    DWORD waiting = 0;
    // Once no write end is open, peeking fails with ERROR_BROKEN_PIPE. If the child held a copy,
    // the peek would succeed with nothing waiting.
    bool held = ::PeekNamedPipe(other_read, nullptr, 0, nullptr, &waiting, nullptr);
    DWORD error = ::GetLastError();
    // The check means something only while ping is still running and could still hold the handle.
    ASSERT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the child ended too soon to tell";
    EXPECT_FALSE(held) << "the child holds the other capture's pipe";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
    ::CloseHandle(other_read);
    // Waits for ping to finish and checks that its own output was captured.
    auto out = slow.get();
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_NE(out->find("127.0.0.1"), std::string::npos) << *out;
}

TEST(Processes, TheProcessListQueryRuns) {
    auto list = system_services()->process_list();
    ASSERT_TRUE(list) << list.error().text();
    // The test system runs no OneDrive, so the name must be absent from the list.
    EXPECT_EQ(list->find("OneDrive.exe"), std::string::npos) << *list;  // no OneDrive here
}

using StartDetached = ServicesTest;

TEST_F(StartDetached, StartsARealProgramAndRefusesOneThatIsNot) {
    EXPECT_TRUE(services_->start_detached(system_program(L"hostname.exe")));
    auto not_program = write("OneDrive.exe", "not a program");
    // A text file with an .exe name is refused with the system's bad-format code, rather than
    // reported as started.
    EXPECT_EQ(services_->start_detached(not_program).error().code, ERROR_BAD_EXE_FORMAT);
}

TEST(Environment, SetEmptyAndUnsetVariablesInUtf8) {
    auto services = system_services();
    ::SetEnvironmentVariableW(L"QAV_TEST_ONEDRIVE", L"C:\\Users\\\u00e9l\u00e8ve\\OneDrive");
    EXPECT_EQ(services->env("QAV_TEST_ONEDRIVE"), "C:\\Users\\\xC3\xA9l\xC3\xA8ve\\OneDrive");
    std::wstring long_value(3000, L'v');
    ::SetEnvironmentVariableW(L"QAV_TEST_ONEDRIVE", long_value.c_str());
    // A value of 3000 characters comes back whole.
    EXPECT_EQ(services->env("QAV_TEST_ONEDRIVE"), std::string(3000, 'v'));
    ::SetEnvironmentVariableW(L"QAV_TEST_ONEDRIVE", L"");
    // An empty variable reads as "", which is distinct from the nullopt returned for a variable
    // that was removed, as the next call does by passing nullptr.
    EXPECT_EQ(services->env("QAV_TEST_ONEDRIVE"), "");
    ::SetEnvironmentVariableW(L"QAV_TEST_ONEDRIVE", nullptr);
    EXPECT_EQ(services->env("QAV_TEST_ONEDRIVE"), std::nullopt);
}

}  // namespace
}  // namespace qav::platform
