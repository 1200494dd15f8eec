#pragma once
#include <memory>

#include "shell/channel.hpp"
#include "shell/webview2/com.hpp"

namespace qav::shell::webview2 {

// Channel messages go to the page in batches: at most one script every 50 ms, nothing dropped.
std::shared_ptr<ChannelSink> make_channel_sink(Com<ICoreWebView2> view);

}  // namespace qav::shell::webview2
