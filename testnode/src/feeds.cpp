// Seed lists: the public feed, following, search, bookmarks, own and a user's.
#include "ads.hpp"
#include "seeds.hpp"

namespace qav {

namespace {

// Seeds of users the viewer blocked are never listed for them.
constexpr const char* kNotBlocked = " s.owner_id NOT IN (SELECT blocked FROM blocks WHERE blocker = ?1) ";

// The viewer's id is parameter ?1 in every query here, so the plain ? for limit and offset bind as
// ?2 and ?3.
Result public_feed(Ctx& c) {
  // One page of at most 100 by default; page_of reads limit and offset from the request.
  auto [limit, offset] = page_of(c, 100);
  Viewer v = viewer_of(c);
  auto lk = c.node.lock();
  // Sorting by rowid after created_at orders posts made in the same second, so pages taken with
  // OFFSET do not repeat or skip them.
  json items = list_seeds(c.node, v, std::string("WHERE") + kNotBlocked + "ORDER BY s.created_at DESC, s.rowid DESC "
                                     "LIMIT ? OFFSET ?", limit, offset);
  // Sponsored entries are chosen with the page's items in view and are added after them, so they
  // are not counted against the limit.
  json ads = sponsored_entries(c.node, v, items);
  for (auto& a : ads) items.push_back(std::move(a));
  return json{{"items", items}};
}

// Only owners the viewer follows are listed, and blocked owners are still left out even when
// followed.
Result following_feed(Ctx& c) {
  auto [limit, offset] = page_of(c, 100);
  auto lk = c.node.lock();
  return json{{"items", list_seeds(c.node, viewer_of(c),
                                   std::string("WHERE s.owner_id IN (SELECT followee FROM follows WHERE follower = ?1) "
                                               "AND") + kNotBlocked +
                                       "ORDER BY s.created_at DESC, s.rowid DESC LIMIT ? OFFSET ?",
                                   limit, offset)}};
}

std::string like_pattern(std::string_view q) {
  std::string p = "%";
  for (char ch : q) {
    if (ch == '%' || ch == '_' || ch == '\\') p += '\\';
    p += ch;
  }
  return p + "%";
}

// Matches title, tags, owner name or description, with ?2 as the pattern, ?3 as the limit and ?4
// as the offset.
Result search(Ctx& c) {
  std::string q = trim(c.form("q").value_or(""));
  // The 200 limit counts bytes after trimming, not characters.
  if (q.size() > 200) return invalid("q", "must be at most 200 characters", "query");
  auto [limit, offset] = page_of(c, 50);
  std::string pat = like_pattern(q);
  auto lk = c.node.lock();
  // The text of an exclusive text post is withheld, so it is not searched.
  json seeds = list_seeds(
      c.node, viewer_of(c),
      std::string("WHERE") + kNotBlocked +
          "AND (s.title LIKE ?2 ESCAPE '\\' OR s.tags LIKE ?2 ESCAPE '\\' OR u.username LIKE ?2 ESCAPE '\\' "
          "OR (s.description LIKE ?2 ESCAPE '\\' AND NOT (s.exclusive AND s.is_text))) "
          "ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?3 OFFSET ?4",
      pat, limit, offset);
  return json{{"seeds", seeds}};
}

// Has no paging: the newest 500 bookmarks, ordered by when they were bookmarked rather than by
// when the seed was posted.
Result bookmarks(Ctx& c) {
  auto lk = c.node.lock();
  return json{{"items", list_seeds(c.node, viewer_of(c),
                                   "JOIN bookmarks b ON b.seed_id = s.id AND b.user_id = ?1 "
                                   "ORDER BY b.created_at DESC, b.rowid DESC LIMIT 500")}};
}

// The viewer's own seeds, newest 500, with no block filter.
Result mine(Ctx& c) {
  auto lk = c.node.lock();
  return json{{"items", list_seeds(c.node, viewer_of(c),
                                   "WHERE s.owner_id = ?1 ORDER BY s.created_at DESC, s.rowid DESC LIMIT 500")}};
}

// The user named in the path is looked up under the node lock, and a missing user gives 404 before
// any listing.
Result user_seeds(Ctx& c) {
  auto [limit, offset] = page_of(c, 100);
  auto lk = c.node.lock();
  auto u = find_user(c.node.db, c.arg(1));
  if (!u) return fail(404, "User not found.");
  return json{{"items", list_seeds(c.node, viewer_of(c),
                                   std::string("WHERE s.owner_id = ? AND") + kNotBlocked +
                                       "ORDER BY s.created_at DESC, s.rowid DESC LIMIT ? OFFSET ?",
                                   u->id, limit, offset)}};
}

}  // namespace

// Listing a user's seeds, search and the public feed work without a login; following, bookmarks
// and own seeds need one.
void register_feeds(Router& r) {
  r.get("/feed", Auth::optional, public_feed);
  r.get("/feed/following", Auth::required, following_feed);
  r.get("/search", Auth::optional, search);
  r.get("/bookmarks", Auth::required, bookmarks);
  r.get("/seeds/mine", Auth::required, mine);
  r.get(R"(/users/([^/]+)/seeds)", Auth::optional, user_seeds);
}

}  // namespace qav
