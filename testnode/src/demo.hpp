#pragma once

#include "node.hpp"

namespace qav {
// The demo users' password (the node is a local test node).
inline constexpr const char* kDemoPassword = "qav-demo-password";
// Fills a node that has no users yet with demo content; does nothing otherwise.
void load_demo(Node& node);
}  // namespace qav
