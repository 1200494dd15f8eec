/*
 * Holds the shared cancel state: a flag read without locking and a list of hooks keyed by
 * increasing ids. cancel and on_cancel both take the mutex, so each hook runs exactly once, either
 * from cancel or at once from on_cancel. A subscription's destructor erases its hook under the
 * same mutex.
 */
#include "shell/cancel.hpp"

#include <algorithm>
#include <utility>

namespace qav::shell {

struct CancelToken::State {
    std::atomic<bool> set{false};
    std::mutex mutex;
    std::uint64_t next_hook = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> hooks;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    std::lock_guard lock(state_->mutex);
    // exchange makes a repeated cancel return without rerunning the hooks.
    if (state_->set.exchange(true)) return;
    for (auto& [id, hook] : state_->hooks) hook();
}

bool CancelToken::cancelled() const { return state_->set.load(); }

CancelToken::Subscription CancelToken::on_cancel(std::function<void()> hook) const {
    std::lock_guard lock(state_->mutex);
    if (state_->set.load()) {
        // Already cancelled: the hook runs now, and the returned empty subscription owns nothing.
        hook();
        return {};
    }
    std::uint64_t id = state_->next_hook++;
    state_->hooks.emplace_back(id, std::move(hook));
    return Subscription(state_, id);
}

CancelToken::Subscription::Subscription(Subscription&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancelToken::Subscription& CancelToken::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The old registration is moved into a temporary, which unsubscribes it when the block
        // ends.
        Subscription old(std::move(*this));
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancelToken::Subscription::~Subscription() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->hooks, [this](const auto& hook) { return hook.first == id_; });
}

}  // namespace qav::shell
