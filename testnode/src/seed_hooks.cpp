// Test hook for feeds of many posts (only with --test-hooks):
//   POST /_test/seeds {"username": "alice", "count": 500, "title": "Post"}
// adds that many text posts by the user, newest last, titled "{title} {n}".
#include "crypto.hpp"
#include "hooks.hpp"
#include "seeds.hpp"

namespace qav {

namespace {

constexpr int kMaxSeeds = 5000;

Result add_seeds(Ctx& c) {
  json b = json::parse(c.req.body.empty() ? "{}" : c.req.body, nullptr, false);
  if (!b.is_object()) return invalid("body", "must be a JSON object");
  int count = b.value("count", 0);
  if (count < 1 || count > kMaxSeeds) return invalid("count", "must be 1 to 5000");
  std::string title = b.value("title", std::string("Post"));
  auto lk = c.node.lock();
  auto u = find_user(c.node.db, b.value("username", ""));
  if (!u) return fail(404, "User not found.");
  Tx tx(c.node.db);
  int64_t start = now() - count;
  for (int n = 1; n <= count; ++n) {
    std::string text = title + " " + std::to_string(n) + "\nA post made for a test of long feeds.";
    c.node.db.q("INSERT INTO seeds (id, owner_id, title, description, tags, kind, content_type, is_text, file, file_name,"
                " file_size, sha256, thumb, teaser, teaser_seconds, exclusive, download, created_at)"
                " VALUES (?, ?, ?, ?, '[]', 'text', 'text/plain', 1, '', '', ?, ?, '', 0, 5, 0, '', ?)",
                random_hex(8), u->id, title + " " + std::to_string(n), text, static_cast<int64_t>(text.size()),
                sha256_hex(text), start + n).run();
  }
  tx.commit();
  return json{{"added", count}};
}

}  // namespace

void register_seed_hooks(Router& r) {
  r.post("/_test/seeds", Auth::none, add_seeds);
}

}  // namespace qav
