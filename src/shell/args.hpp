#pragma once
// Typed access to a command's named arguments. Commands parse their arguments in a fixed order and
// stop at the first failure; the failure text names the key and the command.
//
//   auto parsed = parse(call.args, required<std::string>("id"), required<std::uint64_t>("maxBytes"));
//   if (!parsed) return fail(parsed.error());
//   auto& [id, max_bytes] = *parsed;
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shell/channel.hpp"
#include "shell/reply.hpp"

namespace qav::shell {

// Turns the text by which a channel travels on the bridge into a channel, or explains why not.
using ChannelResolver = std::function<std::expected<ProgressChannel, std::string>(std::string_view)>;

class Args {
public:
    // `object` is the call's body as parsed; a body that was not a JSON object (a discarded parse
    // or another value) fails every argument with a message saying the arguments could not be read.
    Args(std::string command, Json object, ChannelResolver channels = {}, OpenPagePipe page_pipe = {});

    const std::string& command() const { return command_; }
    const Json& object() const { return object_; }
    // The calling page's pipe for large byte replies; empty when it has none.
    const OpenPagePipe& page_pipe() const { return page_pipe_; }

    // Absent and null mean the same: the argument is not given.
    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const;

    template <class T>
    std::expected<T, std::string> required(std::string_view key) const;

private:
    std::optional<std::string> unreadable() const;
    std::unexpected<std::string> invalid(std::string_view key, std::string_view complaint) const;
    const Json* find(std::string_view key) const;

    std::string command_;
    Json object_;
    ChannelResolver channels_;
    OpenPagePipe page_pipe_;
};

// The value of one JSON value as T, or the parser's complaint.
template <class T>
std::expected<T, std::string> convert(const Json& value, const ChannelResolver& channels);

template <class T>
struct Required { std::string_view key; };
template <class T>
struct Optional { std::string_view key; };

template <class T>
Required<T> required(std::string_view key) { return {key}; }
template <class T>
Optional<T> optional(std::string_view key) { return {key}; }

namespace detail {
template <class S> struct spec_value;
template <class T> struct spec_value<Required<T>> { using type = T; };
template <class T> struct spec_value<Optional<T>> { using type = std::optional<T>; };

template <class T>
auto get(const Args& args, Required<T> spec) { return args.required<T>(spec.key); }
template <class T>
auto get(const Args& args, Optional<T> spec) { return args.optional<T>(spec.key); }
}  // namespace detail

// Parses the given arguments in order; the first failure ends parsing.
template <class... Specs>
std::expected<std::tuple<typename detail::spec_value<Specs>::type...>, std::string>
parse(const Args& args, Specs... specs) {
    std::tuple<std::optional<typename detail::spec_value<Specs>::type>...> slots;
    std::string error;
    auto step = [&]<std::size_t I>(std::integral_constant<std::size_t, I>, auto spec) {
        if (!error.empty()) return;
        auto value = detail::get(args, spec);
        if (value) std::get<I>(slots).emplace(std::move(*value));
        else error = std::move(value.error());
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (step(std::integral_constant<std::size_t, I>{}, specs), ...);
    }(std::index_sequence_for<Specs...>{});
    if (!error.empty()) return std::unexpected(std::move(error));
    return std::apply([](auto&... slot) { return std::tuple{std::move(*slot)...}; }, slots);
}

}  // namespace qav::shell
