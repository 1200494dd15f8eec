// The Seed record as clients read it, built from the database.
#pragma once

#include "router.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qav {

inline constexpr int64_t kScanDelaySeconds = 3;
inline constexpr int64_t kPlayLinkSeconds = 600;

// Who is looking: personal members and exclusive content depend on it.
struct Viewer {
  int64_t id = -1;  // -1: anonymous
  bool may_see_exclusive = false;
};
Viewer viewer_of(const Ctx& c);

// The SELECT that every seed listing shares; `where` (a constant of the
// calling code, never request text) is appended, its `?` parameters bound
// after the viewer's id.
inline constexpr const char* kSeedSelect =
    "SELECT s.id, u.username, u.avatar, s.title, s.description, s.tags, s.kind, s.content_type, s.is_text,"
    " s.file, s.file_size, s.thumb, s.teaser, s.teaser_seconds, s.exclusive, s.download, s.repost_of, s.views,"
    " s.earned_cents, s.created_at, s.edited_at,"
    " (SELECT COUNT(*) FROM likes WHERE seed_id = s.id),"
    " (SELECT COUNT(*) FROM comments WHERE seed_id = s.id),"
    " EXISTS(SELECT 1 FROM likes WHERE seed_id = s.id AND user_id = ?1),"
    " EXISTS(SELECT 1 FROM bookmarks WHERE seed_id = s.id AND user_id = ?1),"
    " EXISTS(SELECT 1 FROM follows WHERE follower = ?1 AND followee = s.owner_id),"
    " s.owner_id"
    " FROM seeds s JOIN users u ON u.id = s.owner_id ";

json seed_row_json(const Stmt& s, const Viewer& v, const Node& node);

template <class... A>
json list_seeds(Node& node, const Viewer& v, const std::string& where, const A&... args) {
  auto s = node.db.q(std::string(kSeedSelect) + where, v.id, args...);
  json items = json::array();
  while (s.step()) items.push_back(seed_row_json(s, v, node));
  return items;
}

std::optional<json> seed_json(Node& node, const std::string& id, const Viewer& v);

// Paths of a seed's files under the node's media routes.
std::string media_path(const std::string& id, const std::string& file);
std::string signed_media_path(const Node& node, const std::string& id, const std::string& file, int64_t expires);
bool check_media_signature(const Node& node, const std::string& id, const std::string& file,
                           const std::string& exp, const std::string& sig);
json download_json(const Node& node, const std::string& id, const std::string& stored, int64_t created_at);

// Pagination from the query: limit (1..200, default `def`) and offset.
std::pair<int64_t, int64_t> page_of(const Ctx& c, int64_t def);

}  // namespace qav
