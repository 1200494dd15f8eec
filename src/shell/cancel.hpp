#pragma once
// A cancel token: shared by whoever may cancel an operation and the operation itself. Setting it
// is cheap and safe from any thread; the operation either polls it (before each chunk of work) or
// subscribes a hook that wakes whatever it waits in, so a cancel never waits behind its work.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qav::shell {

class CancelToken {
public:
    class Subscription;

    CancelToken();  // a fresh token, not cancelled

    // Idempotent. Runs the subscribed hooks on this thread.
    void cancel() const;
    bool cancelled() const;

    // Runs hook when the token is cancelled, at once if it already is. Hooks run on the cancelling
    // thread under the token's lock: they only flag and wake, and never touch the token. The hook
    // is forgotten when the subscription is destroyed, and never runs after that.
    [[nodiscard]] Subscription on_cancel(std::function<void()> hook) const;

    bool operator==(const CancelToken&) const = default;  // the same token

private:
    struct State;
    std::shared_ptr<State> state_;
};

class CancelToken::Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

private:
    friend class CancelToken;
    Subscription(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    std::shared_ptr<State> state_;
    std::uint64_t id_ = 0;
};

}  // namespace qav::shell
