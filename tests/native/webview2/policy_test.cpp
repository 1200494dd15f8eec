// Where the web view may go, what it may open, which scripts it runs where, and its script dialogs.
#include "shell/webview2/policy.hpp"

#include <gtest/gtest.h>

#include "shell/webview2/script_dialogs.hpp"
#include "webview2/main_thread_window.hpp"
#include "webview2/stand_in.hpp"

namespace qav::webview2_test {
namespace {

using shell::webview2::AppOrigin;

// The app's origin, scheme qav and host app, is shared by every policy test below. The navigation
// cases show it is compared without regard to case but with the port included.
const AppOrigin app{"qav", "app"};

TEST(Policy, NavigationStaysInTheAppInEveryFrame) {
    struct Case {
        const wchar_t* uri;
        bool allowed;
    };
    // Query and fragment do not matter, and upper-case scheme and host still match. The
    // about:blank and about:srcdoc pages pass. Another port, host or scheme is refused, as are
    // javascript:, file: and the empty string.
    const Case cases[] = {
        {L"qav://app/", true},
        {L"qav://app/feed?tab=following#top", true},
        {L"QAV://APP/", true},
        {L"about:blank", true},
        {L"about:srcdoc", true},
        {L"qav://app:8080/", false},
        {L"qav://other/", false},
        {L"qav-ipc://bridge/ping", false},
        {L"https://app/", false},
        {L"https://example.com/", false},
        {L"javascript:alert(1)", false},
        {L"file:///C:/Windows/win.ini", false},
        {L"", false},
    };
    auto [view, held] = make<WebView>();
    ASSERT_EQ(shell::webview2::attach_policy(view, app), S_OK);
    ASSERT_EQ(view->on_navigation.size(), 2u);  // the top frame and inner frames
    // Each URI goes through both registered handlers, so one rule holds for the top frame and for
    // inner frames alike.
    for (const Case& c : cases) {
        for (auto& handler : view->on_navigation) {
            SCOPED_TRACE(platform_text(c.uri));
            // Fresh arguments are made for each handler, so a cancel set by one cannot carry over
            // into the next check.
            auto [args, held_args] = make<NavigationArgs>(c.uri);
            // A handler answers S_OK even when it refuses, and the refusal shows only in the
            // cancelled flag.
            EXPECT_EQ(handler->Invoke(view, args), S_OK);
            EXPECT_EQ(args->cancelled, c.allowed ? FALSE : TRUE);
        }
    }
}

TEST(Policy, NewWindowsAreRefused) {
    auto [view, held] = make<WebView>();
    ASSERT_EQ(shell::webview2::attach_policy(view, app), S_OK);
    ASSERT_TRUE(view->on_new_window);
    auto [args, held_args] = make<NewWindowArgs>();
    EXPECT_EQ(view->on_new_window->Invoke(view, args), S_OK);
    // Handled set with no window given means nothing opens and the page gets no new view.
    EXPECT_EQ(args->handled, TRUE);
    EXPECT_FALSE(args->window_given);
}

TEST(Policy, InitScriptsAreGuardedToTheAppsTopFrame) {
    // The script is wrapped in a check, so it runs only in the top frame and only when the page's
    // origin is the app's.
    std::wstring script = shell::webview2::top_frame_script("window.__QAV__ = {key: 'k'};", app);
    EXPECT_TRUE(script.starts_with(L"if (window === window.top && location.origin === 'qav://app') {\n"))
        << platform_text(script);
    EXPECT_NE(script.find(L"window.__QAV__ = {key: 'k'};"), std::wstring::npos);
    EXPECT_TRUE(script.ends_with(L"\n}"));
    // A quote in the origin cannot end the string early.
    std::wstring odd = shell::webview2::top_frame_script("1", AppOrigin{"qav", "a'b"});
    EXPECT_NE(odd.find(L"'qav://a\\'b'"), std::wstring::npos);
}

// Records what the page would have shown and answers as told.
class AnsweringDialogs final : public shell::DialogService {
public:
    // ok decides how every ask is answered. A message always reports that it closed, and open and
    // save answer at once with an empty result.
    explicit AnsweringDialogs(bool ok) : ok_(ok) {}
    void open(shell::OpenDialog, shell::Done<shell::OpenResult> done) override { done(std::optional<shell::Paths>{}); }
    void save(shell::SaveDialog, shell::Done<shell::SaveResult> done) override { done(std::optional<std::filesystem::path>{}); }
    void message(std::string title, std::string text, shell::Done<bool> closed) override {
        shown.push_back("message " + title + ": " + text);
        closed(true);
    }
    void ask(std::string title, std::string text, shell::Done<bool> done) override {
        shown.push_back("ask " + title + ": " + text);
        done(ok_);
    }
    // Each entry records the kind, title and text, so a test can tell which shell dialog the
    // page's dialog turned into.
    std::vector<std::string> shown;

private:
    bool ok_;
};

// An alert becomes a message and is never accepted, while a confirm becomes an ask and follows its
// answer. A prompt shows nothing and stays declined. A beforeunload shows nothing and is accepted.
TEST(ScriptDialogs, AlertAndConfirmGoToTheShellsDialogs) {
    struct Case {
        COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
        bool ok;
        const char* shown;  // nullptr: nothing shown
        bool accepted;
    };
    const Case cases[] = {
        {COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, true, "message QAV: Saved \xe2\x9c\x93", false},
        {COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, true, "ask QAV: Saved \xe2\x9c\x93", true},
        {COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, false, "ask QAV: Saved \xe2\x9c\x93", false},
        {COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, true, nullptr, false},
        {COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD, true, nullptr, true},  // the page may go
    };
    // attach_message_window is called once before the loop, ahead of every case that later pumps
    // messages with pump_until.
    attach_message_window();
    for (const Case& c : cases) {
        auto dialogs = std::make_shared<AnsweringDialogs>(c.ok);
        auto [view, held] = make<WebView>();
        ASSERT_EQ(shell::webview2::attach_script_dialogs(view, dialogs), S_OK);
        // The check mark is given as a wide character and is expected to reach the dialogs as its
        // UTF-8 bytes, with the title QAV.
        auto [args, held_args] = make<DialogArgs>(c.kind, L"Saved \u2713");
        EXPECT_EQ(view->on_dialog->Invoke(view, args), S_OK);
        // Nothing is shown from inside the web view's handler: a message box would run its loop there.
        EXPECT_TRUE(dialogs->shown.empty());
        ASSERT_NE(args->deferral, nullptr);
        EXPECT_EQ(args->deferral->completed, 0);
        // The handler defers its work, so the case pumps until the deferral completes, and the
        // assert fails the case if that never happens.
        ASSERT_TRUE(pump_until([&] { return args->deferral->completed > 0; }));
        if (c.shown) EXPECT_EQ(dialogs->shown, std::vector<std::string>{c.shown});
        else EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_EQ(args->accepted, c.accepted);
        // The deferral must be completed exactly once, not once per answer or retry.
        EXPECT_EQ(args->deferral->completed, 1);
    }
}

}  // namespace
}  // namespace qav::webview2_test
