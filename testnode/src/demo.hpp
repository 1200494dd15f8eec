#pragma once

#include "node.hpp"

namespace qav {
// Fills a node that has no users yet with demo content; does nothing otherwise.
void load_demo(Node& node);
}  // namespace qav
