#pragma once

#include "node.hpp"

#include <string>
#include <utility>
#include <vector>

namespace qav {

// Adds the demo 3D models (Draco, KTX2 and meshopt compressed, animated, and at
// and over the viewer's triangle limit) as seeds of the owner, `copies` times
// each (only the four small cubes with cubes_only); returns {id, title} of every
// seed added. The caller holds the lock.
std::vector<std::pair<std::string, std::string>> add_demo_models(Node& node, int64_t owner, int copies, bool cubes_only);

}  // namespace qav
