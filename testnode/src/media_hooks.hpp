// Test hooks for what the seed page shows (only with --test-hooks): a zip's scan
// state set by hand, the lifetime the play links report, slow media bodies, and the demo models.
#pragma once

#include "router.hpp"

#include <optional>
#include <string>

namespace qav {

// The scan status a test set for the seed's download, if any.
std::optional<std::string> scan_override(const std::string& seed_id);

// The expires_in the play links report; nullopt: the node's own lifetime.
std::optional<int64_t> play_expiry_override();

// Media bodies sent a few bytes at a time with a pause before each piece, so a test can watch a
// download under way and cancel it.
struct SlowMedia {
  size_t chunk;
  int pause_ms;
};
std::optional<SlowMedia> slow_media();

void register_media_hooks(Router& r);

}  // namespace qav
