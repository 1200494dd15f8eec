#include "shell/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

namespace qav::shell {

struct Runtime::Pools {
    asio::thread_pool workers;
    asio::thread_pool blocking;
    // The window's thread until the window exists: one thing at a time on the workers.
    asio::strand<asio::thread_pool::executor_type> stand_in_main;
    PostToMain main;
    std::unique_ptr<NetworkLoop> net = std::make_unique<NetworkLoop>();

    Pools(unsigned w, unsigned b) : workers(w), blocking(b), stand_in_main(asio::make_strand(workers.get_executor())) {}
};

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : pools_(std::make_unique<Pools>(workers, blocking_threads)) {}

Runtime::~Runtime() {
    pools_->net.reset();  // its last completions go to the workers, so it stops first
    pools_->workers.stop();
    pools_->blocking.stop();
    pools_->workers.join();
    pools_->blocking.join();
}

void Runtime::set_main_thread(PostToMain post) { pools_->main = std::move(post); }

void Runtime::spawn(Task<void> task) { asio::co_spawn(pools_->workers, std::move(task), asio::detached); }

asio::any_io_executor Runtime::executor() { return pools_->workers.get_executor(); }

NetworkLoop& Runtime::net() { return *pools_->net; }

void Runtime::post_blocking(Work work) { asio::post(pools_->blocking, std::move(work)); }

void Runtime::post_main(Work work) {
    if (pools_->main) return pools_->main(std::move(work));
    asio::post(pools_->stand_in_main, std::move(work));
}

}  // namespace qav::shell
