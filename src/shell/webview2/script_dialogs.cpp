#include "shell/webview2/script_dialogs.hpp"

#include "platform/windows/wide.hpp"
#include "shell/webview2/main_thread.hpp"

namespace qav::shell::webview2 {

HRESULT answer_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, const std::shared_ptr<DialogService>& dialogs) {
    Com<ICoreWebView2Deferral> deferral;
    if (HRESULT result = args->GetDeferral(deferral.put()); FAILED(result)) return result;
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
    CoString message;
    args->get_Kind(&kind);
    args->get_Message(message.put());
    std::string text = platform::narrow_lossy(message.view());
    auto held = Com<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args);
    // Shown after the handler has returned: a message box runs a message loop of its own, and the web
    // view does not take being called from one inside its own event handler.
    post_to_main([kind, text = std::move(text), held, deferral, dialogs]() mutable {
        if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT) {
            dialogs->message("QAV", std::move(text), [deferral](bool) { deferral->Complete(); });
        } else if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM) {
            dialogs->ask("QAV", std::move(text), [held, deferral](bool ok) {
                if (ok) held->Accept();
                deferral->Complete();
            });
        } else {
            // The page sets no leave-page handler and asks nothing through prompt(): a leave-page
            // question lets the page go, and prompt() gives null.
            if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) held->Accept();
            deferral->Complete();
        }
    });
    return S_OK;
}

HRESULT attach_script_dialogs(ICoreWebView2* view, std::shared_ptr<DialogService> dialogs) {
    using Opening = Handler<ICoreWebView2ScriptDialogOpeningEventHandler, IID_ICoreWebView2ScriptDialogOpeningEventHandler,
                            ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs*>;
    EventRegistrationToken token;
    return view->add_ScriptDialogOpening(
        Opening::make([dialogs](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
            return answer_script_dialog(args, dialogs);
        }).get(),
        &token);
}

}  // namespace qav::shell::webview2
