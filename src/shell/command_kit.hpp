#pragma once
// The names a command body is written with, brought in by one line:
//   using namespace qav::shell::kit;
#include "shell/args.hpp"
#include "shell/command.hpp"
#include "shell/reply.hpp"
#include "shell/task.hpp"

namespace qav::shell::kit {

using shell::Args;
using shell::Context;
using shell::fail;
using shell::Json;
using shell::optional;
using shell::parse;
using shell::Reply;
using shell::required;
using shell::Task;

}  // namespace qav::shell::kit
