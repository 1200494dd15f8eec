/*
 * Numbers each channel message from zero. When the last copy of the channel is destroyed, it
 * reports the channel's end to the sink with the count of messages sent.
 */
#include "shell/channel.hpp"

namespace qav::shell {

struct ProgressChannel::State {
    std::uint32_t id;
    std::shared_ptr<ChannelSink> sink;
    std::atomic<std::uint64_t> next{0};

    ~State() { sink->end(id, next.load()); }
};

ProgressChannel::ProgressChannel(std::uint32_t id, std::shared_ptr<ChannelSink> sink)
    : state_(std::make_shared<State>(id, std::move(sink))) {}

void ProgressChannel::send(const nlohmann::ordered_json& message) const {
    // fetch_add gives every send, even concurrent ones, a distinct index.
    state_->sink->deliver(state_->id, state_->next.fetch_add(1), message.dump());
}

}  // namespace qav::shell
