#include "shell/runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace qav::shell {

struct Runtime::Pools {
    asio::thread_pool workers;
    asio::thread_pool blocking;
    Pools(unsigned w, unsigned b) : workers(w), blocking(b) {}
};

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : pools_(std::make_unique<Pools>(workers, blocking_threads)) {}

Runtime::~Runtime() {
    pools_->workers.join();
    pools_->blocking.join();
}

void Runtime::spawn(std::function<void()> task) { asio::post(pools_->workers, std::move(task)); }

void Runtime::post_blocking(std::function<void()> work) { asio::post(pools_->blocking, std::move(work)); }

}  // namespace qav::shell
