/*
 * Builds the web view's channel sink from the shared batching sink, giving it posting and delayed
 * runs on the window's thread and script execution in this view.
 */
#include "shell/webview2/channel_sink.hpp"

#include "platform/windows/wide.hpp"
#include "shell/batching_sink.hpp"
#include "shell/webview2/main_thread.hpp"

namespace qav::shell::webview2 {

std::shared_ptr<ChannelSink> make_channel_sink(Com<ICoreWebView2> view) {
    return make_batching_sink({.post = post_to_main,
                               .run_after = run_after,
                               .run = [view](const std::string& script) {
                                   // No completion handler is passed, so scripts run without
                                   // waiting for their results; an empty view makes each run do
                                   // nothing.
                                   if (view) view->ExecuteScript(platform::widen(script).c_str(), nullptr);
                               }});
}

}  // namespace qav::shell::webview2
