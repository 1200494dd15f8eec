#pragma once
// Tasks: the body of an async command is a C++20 coroutine on Asio. A task never waits on a thread:
// it suspends, and whatever it waits for (the blocking pool, the window's thread, the network loop,
// a dialog) hands the result to a Done callback, which resumes the task on its own executor (a
// worker of the runtime), never on the thread that called Done.
//
// A g++ 12 fault to keep clear of inside a task: a temporary lambda with by-value captures, or a
// braced aggregate, written inside a co_await expression is destroyed twice (a double free).
// Name it first and move it in:
//   auto read = [path] { return read_file(path); };            // not inside the co_await
//   auto bytes = co_await runtime.blocking(std::move(read));
// Lambdas that capture only by reference ([&]) are safe.
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace qav::shell {

template <class T = void>
using Task = asio::awaitable<T>;

// Takes the result of something a task waits for; called once, from any thread.
template <class T>
using Done = std::move_only_function<void(T)>;

// A piece of work handed to another thread.
using Work = std::move_only_function<void()>;

// Runs work on the window's thread, from any thread.
using PostToMain = std::function<void(Work)>;

// Suspends the calling task and calls start(done) at once; the task resumes on its executor with
// the value given to done. T must be movable. If done is destroyed without being called, the task
// is abandoned (its frame is destroyed, nothing after the co_await runs).
template <class T, class Start>
Task<T> suspend_until(Start start) {
    return asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, T)>(
        [start = std::move(start)](auto handler) mutable {
            auto executor = asio::get_associated_executor(handler);
            start(Done<T>([handler = std::move(handler), executor](T value) mutable {
                asio::post(executor, [handler = std::move(handler), value = std::move(value)]() mutable {
                    std::move(handler)(nullptr, std::move(value));
                });
            }));
        },
        asio::use_awaitable);
}

namespace detail {

// The outcome of work run on another thread: its value, or what it threw.
template <class R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
};

template <class F>
auto run_caught(F& work) -> Outcome<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    Outcome<R> out;
    try {
        if constexpr (std::is_void_v<R>) work();
        else out.value.emplace(work());
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

// Runs work through post (on another thread) and resumes the task with its value, rethrowing in the
// task what the work threw.
template <class F, class Post>
auto run_elsewhere(Post post, F work) -> Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto outcome = co_await suspend_until<Outcome<R>>([&](Done<Outcome<R>> done) {
        post(Work([work = std::move(work), done = std::move(done)]() mutable { done(run_caught(work)); }));
    });
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}

}  // namespace detail

}  // namespace qav::shell
