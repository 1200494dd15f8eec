#pragma once
// The async runtime, and the one place that says which thread runs what:
//
// - The window's thread (GTK main loop): the window and the web view, the bridge's dispatch, every
//   main-thread command (short, never waits, never touches the network: cancels only flag and
//   wake), dialogs (shown with a response signal; nothing waits for them), channel delivery and
//   every reply to the page.
// - Workers (max(2, cores) threads): the bodies of async commands, as tasks (C++20 coroutines on
//   Asio). A task never blocks: it suspends on co_await and is resumed on a worker.
// - The blocking pool: file-system work and other calls that may block (co_await blocking(f)).
//   Each job holds its thread only for one bounded piece of work (a read of a chunk, an open).
// - The network thread: one libcurl multi handle performing every HTTP transfer; the transfers'
//   callbacks (the proxy's buffers, an upload's read-ahead, a download's write-behind queue) run
//   there and push back by pausing, never by waiting. Files are read and written on the blocking
//   pool, so a hung file system holds up only the transfer whose file is on it.
// - A large byte reply sent through the page's pipe: the pipe is opened and announced on the
//   window's thread (through the view), filled by one job on the blocking pool whose every wait
//   for the page's reader is bounded, and the reply goes only once that job has ended. In the page
//   process the pipe is read on the page's own main thread (web_extension/bytes_extension.cpp).
//
// Shared state (Picked's registries, the proxy's transfers, cancel registries) is guarded by
// mutexes held for one map operation, never across a wait.
#include <memory>
#include <type_traits>

#include "shell/net_loop.hpp"
#include "shell/task.hpp"

namespace qav::shell {

class Runtime {
public:
    // Until set_main_thread is called (the window exists), "the window's thread" is a strand of
    // the workers: one thing at a time, as on a real main thread (tests without a window use it).
    Runtime(unsigned workers, unsigned blocking_threads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void set_main_thread(PostToMain post);

    // Starts a task on the workers and returns at once.
    void spawn(Task<void> task);
    // The workers' executor, e.g. for asio::co_spawn(runtime.executor(), task, asio::use_future)
    // where a caller outside the runtime (a test, a benchmark) waits for a task.
    asio::any_io_executor executor();

    // Runs work on the blocking pool; the task resumes on a worker with its result (or rethrows
    // what it threw).
    template <class F>
    Task<std::invoke_result_t<F&>> blocking(F work) {
        return detail::run_elsewhere([this](Work w) { post_blocking(std::move(w)); }, std::move(work));
    }

    // Runs work on the window's thread; the task resumes on a worker with its result.
    template <class F>
    Task<std::invoke_result_t<F&>> on_main(F work) {
        return detail::run_elsewhere([this](Work w) { post_main(std::move(w)); }, std::move(work));
    }

    // Calls start(done) on the window's thread; the task resumes on a worker when done is called
    // (for operations that finish later, such as a dialog's response).
    template <class T, class Start>
    Task<T> on_main_until(Start start) {
        return suspend_until<T>([this, start = std::move(start)](Done<T> done) mutable {
            post_main(Work([start = std::move(start), done = std::move(done)]() mutable { start(std::move(done)); }));
        });
    }

    NetworkLoop& net();

    void post_blocking(Work work);
    void post_main(Work work);

private:
    struct Pools;
    std::unique_ptr<Pools> pools_;
};

}  // namespace qav::shell
