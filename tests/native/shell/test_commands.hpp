#pragma once
// The application's commands plus a few that let the contract tests reach every path of the bridge.
#include <memory>
#include <span>

#include "shell/app.hpp"

namespace qav::test {

shell::CommandTable test_commands();
shell::AppContext application_context_for_tests(std::span<const shell::Asset> assets);
void set_test_channel_sink(std::shared_ptr<shell::ChannelSink> sink);

}  // namespace qav::test
