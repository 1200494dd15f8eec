// The ads market: campaigns pay per view of a sponsored entry.
#pragma once

#include "seeds.hpp"

namespace qav {

// Sponsored entries for a public feed whose ordinary seeds are `items`: each
// is the promoted seed with an `ad` record naming the seed it follows.
json sponsored_entries(Node& node, const Viewer& v, const json& items);
// Ends campaigns whose time ran out, refunding what they did not spend.
void finish_expired_campaigns(Db& db);

}  // namespace qav
