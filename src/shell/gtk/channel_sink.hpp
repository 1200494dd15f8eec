#pragma once
#include <memory>

#include <webkit2/webkit2.h>

#include "shell/channel.hpp"

namespace qav::shell::gtk {

// Queues channel messages from any thread and pushes them into the page in batches, in order,
// with one script evaluation per batch.
std::shared_ptr<ChannelSink> make_channel_sink(WebKitWebView* view);

}  // namespace qav::shell::gtk
