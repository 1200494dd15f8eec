#pragma once
// Channel traffic handed to the page in batches, whatever the web view: each backend says how work
// reaches its window's thread and how a script runs in its page.
#include <functional>
#include <memory>
#include <string>

#include "shell/channel.hpp"
#include "shell/command.hpp"

namespace qav::shell {

struct PageHooks {
    std::function<void(Work)> post;                        // from any thread to the window's thread
    std::function<void(unsigned ms, Work)> run_after;      // on the window's thread, later
    std::function<void(const std::string& script)> run;    // on the window's thread; nothing once the page is gone
};

// An upload reports every chunk, hundreds of times a second, and every handing-over is a script the
// web view runs on its main thread: what waits is handed over at most every 50 ms, in one script.
// Nothing is dropped, so the last report before a stall still arrives.
std::shared_ptr<ChannelSink> make_batching_sink(PageHooks hooks);

}  // namespace qav::shell
