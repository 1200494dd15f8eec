#pragma once
// The async runtime: a pool of worker threads for command tasks, and a separate pool for blocking
// work (file reads, dialogs waiting on the window's thread) so long waits never starve the workers.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace qav::shell {

class Runtime {
public:
    Runtime(unsigned workers, unsigned blocking_threads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Starts a task on a worker thread and returns at once.
    void spawn(std::function<void()> task);

    // Starts long blocking work (a transfer) on the blocking pool and returns at once.
    void spawn_blocking(std::function<void()> work) { post_blocking(std::move(work)); }

    // Runs work on the blocking pool and waits for its result.
    template <class F>
    std::invoke_result_t<F> blocking(F work) {
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
        auto result = task->get_future();
        post_blocking([task] { (*task)(); });
        return result.get();
    }

private:
    void post_blocking(std::function<void()> work);

    struct Pools;
    std::unique_ptr<Pools> pools_;
};

}  // namespace qav::shell
