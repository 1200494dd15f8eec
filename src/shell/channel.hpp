#pragma once
// A progress channel: the page passes one as an argument, the command sends JSON messages over it.
// Each message carries a running index so the page can put them back in order; when the last copy of
// the channel is gone, an end marker with the next index tells the page to release its callback.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace qav::shell {

// Carries channel traffic to the page. Implementations may be called from any thread and must
// keep the order of calls made from one thread.
class ChannelSink {
public:
    virtual ~ChannelSink() = default;
    virtual void deliver(std::uint32_t channel, std::uint64_t index, std::string json) = 0;
    virtual void end(std::uint32_t channel, std::uint64_t index) = 0;
    // On the window's thread: hands the page whatever waits now. Called before every reply, so a
    // command's messages (and its channel's end) reach the page before its answer.
    virtual void flush() {}
};

class ProgressChannel {
public:
    ProgressChannel(std::uint32_t id, std::shared_ptr<ChannelSink> sink);

    void send(const nlohmann::ordered_json& message) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace qav::shell
