#pragma once

#include "node.hpp"

namespace qav {

struct DemoSeed {
  const char* title;
  const char* description;
  const char* tags;            // JSON list
  const char* file_name;       // empty for a text post
  std::string_view bytes;
  std::string_view thumb;      // JPEG, may be empty
  bool exclusive = false;
  int64_t age_hours = 0;
};

// Stores one seed of the owner with its file; returns its id.
std::string add_seed(Node& node, int64_t owner, const DemoSeed& d);

// Fills a node that has no users yet with demo content; does nothing otherwise.
void load_demo(Node& node);
}  // namespace qav
