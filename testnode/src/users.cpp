// Profiles, avatars, follows and blocks.
#include "form.hpp"
#include "images.hpp"
#include "router.hpp"

#include "crypto.hpp"

#include <fstream>

namespace qav {

namespace {

// One query returns everything for the profile. Columns 0 to 3 are the profile fields, 4 counts
// the rows where u is followee (followers), 5 counts the rows where u is follower (following), and
// 6 tells whether viewer follows u. A viewer of -1, as get_profile passes for anonymous requests,
// matches no follower row, so followed_by_me is false.
json profile_json(Db& db, const User& u, int64_t viewer) {
  auto s = db.q("SELECT first_name, last_name, bio, avatar,"
                " (SELECT COUNT(*) FROM follows WHERE followee = u.id),"
                " (SELECT COUNT(*) FROM follows WHERE follower = u.id),"
                " EXISTS(SELECT 1 FROM follows WHERE follower = ? AND followee = u.id)"
                " FROM users u WHERE id = ?",
                viewer, u.id);
  s.step();
  json j = {{"username", u.name}, {"first_name", s.s(0)}, {"last_name", s.s(1)}, {"bio", s.s(2)},
            {"followers", s.i(4)}, {"following", s.i(5)}, {"followed_by_me", s.i(6) != 0}};
  // An empty avatar column becomes JSON null; otherwise the stored file name is served under
  // /avatars/.
  j["avatar"] = s.s(3).empty() ? json(nullptr) : json("/avatars/" + s.s(3));
  return j;
}

Result get_profile(Ctx& c) {
  auto lk = c.node.lock();
  auto u = find_user(c.node.db, c.arg(1));
  if (!u) return fail(404, "User not found.");
  return profile_json(c.node.db, *u, c.user ? c.user->id : -1);
}

Result get_me(Ctx& c) {
  auto lk = c.node.lock();
  return profile_json(c.node.db, c.me(), c.me().id);
}

// Only fields present in the form are changed. All present values are trimmed and checked before
// the lock is taken, so one bad field (say a 501-character bio) rejects the request with nothing
// written. An empty value after trimming passes and is stored.
Result update_me(Ctx& c) {
  struct Field {
    const char* name;
    size_t max;
  };
  const Field fields[] = {{"first_name", 50}, {"last_name", 50}, {"bio", 500}};
  std::vector<std::pair<std::string, std::string>> set;
  for (const auto& f : fields) {
    auto v = c.form(f.name);
    if (!v) continue;
    std::string t = trim(*v);
    if (!valid_utf8(t) || utf8_len(t) > f.max)
      return invalid(f.name, "must be at most " + std::to_string(f.max) + " characters");
    set.emplace_back(f.name, t);
  }
  auto lk = c.node.lock();
  for (const auto& [name, value] : set)  // names come from the table above, never from the request
    c.node.db.q("UPDATE users SET " + name + " = ? WHERE id = ?", value, c.me().id).run();
  return profile_json(c.node.db, c.me(), c.me().id);
}

Result upload_avatar(Ctx& c, const httplib::ContentReader& reader) {
  FormRules rules;
  rules.file_limit = [](const std::string& part, const std::string&) -> std::optional<uint64_t> {
    // 30u << 20 is 31457280 bytes. Only the avatar part gets a limit from this callback.
    if (part == "avatar") return 30u << 20;
    return std::nullopt;
  };
  rules.too_big = [](const std::string&, const std::string&) { return "That image is too big (30 MB at most)."; };
  auto form = read_form(c, reader, rules);
  if (!form) return std::unexpected(form.error());
  auto it = form->files.find("avatar");
  if (it == form->files.end()) return invalid("avatar", "field required");
  std::string type = sniff_image(it->second.file.path());
  if (type.empty()) return invalid("avatar", "must be a JPEG, PNG, GIF or WebP image");
  // The stored name is random hex plus the sniffed extension, so the client's file name is never
  // used on disk.
  std::string name = random_hex(12) + "." + type;
  // The file is committed into avatar_dir before the lock is taken, and the database update
  // happens only after that.
  if (!it->second.file.commit(c.node.avatar_dir / name)) return fail(500, "The node could not store the image.");
  auto lk = c.node.lock();
  auto old = c.node.db.q("SELECT avatar FROM users WHERE id = ?", c.me().id);
  old.step();
  std::string previous = old.s(0);
  c.node.db.q("UPDATE users SET avatar = ? WHERE id = ?", name, c.me().id).run();
  // The old file is removed only once the row points at the new one. A failed removal is ignored
  // through ec.
  if (!previous.empty()) {
    std::error_code ec;
    fs::remove(c.node.avatar_dir / previous, ec);
  }
  return json{{"avatar", "/avatars/" + name}};
}

// Runs `f` for the named other user, or answers 404 / 400.
template <class F>
Result with_other(Ctx& c, F&& f) {
  // The lookup, the self check and f all run under one lock, so f sees the same user row that was
  // checked.
  auto lk = c.node.lock();
  auto u = find_user(c.node.db, c.arg(1));
  if (!u) return fail(404, "User not found.");
  if (u->id == c.me().id) return fail(400, "That is your own account.");
  return f(*u);
}

// COUNT(*) always yields a row, so dereferencing the scalar does not meet an empty result.
int64_t followers(Db& db, int64_t id) { return *db.scalar("SELECT COUNT(*) FROM follows WHERE followee = ?", id); }

Result follow(Ctx& c) {
  return with_other(c, [&](const User& u) -> Result {
    // OR IGNORE lets a conflicting insert pass silently, so repeating a follow still answers with
    // the current count.
    c.node.db.q("INSERT OR IGNORE INTO follows (follower, followee) VALUES (?, ?)", c.me().id, u.id).run();
    return json{{"followers", followers(c.node.db, u.id)}, {"following", true}};
  });
}

Result unfollow(Ctx& c) {
  return with_other(c, [&](const User& u) -> Result {
    // Deleting a follow that does not exist is not an error; the reply is the same as after a real
    // unfollow.
    c.node.db.q("DELETE FROM follows WHERE follower = ? AND followee = ?", c.me().id, u.id).run();
    return json{{"followers", followers(c.node.db, u.id)}, {"following", false}};
  });
}

Result block(Ctx& c) {
  return with_other(c, [&](const User& u) -> Result {
    // The block row and the removal of both follow directions commit together, or neither does.
    Tx tx(c.node.db);
    c.node.db.q("INSERT OR IGNORE INTO blocks (blocker, blocked) VALUES (?, ?)", c.me().id, u.id).run();
    // Blocking also ends following in both directions.
    c.node.db.q("DELETE FROM follows WHERE (follower = ?1 AND followee = ?2) OR (follower = ?2 AND followee = ?1)",
                c.me().id, u.id).run();
    tx.commit();
    return json{{"blocked", u.name}};
  });
}

Result unblock(Ctx& c) {
  return with_other(c, [&](const User& u) -> Result {
    c.node.db.q("DELETE FROM blocks WHERE blocker = ? AND blocked = ?", c.me().id, u.id).run();
    return json{{"unblocked", u.name}};
  });
}

Result blocks(Ctx& c) {
  auto lk = c.node.lock();
  // Names come back sorted by username; an empty list is still an array.
  auto s = c.node.db.q("SELECT u.username FROM blocks b JOIN users u ON u.id = b.blocked WHERE b.blocker = ? "
                       "ORDER BY u.username", c.me().id);
  json names = json::array();
  while (s.step()) names.push_back(s.s(0));
  return json{{"blocked", names}};
}

}  // namespace

// Reads the first 12 bytes and compares them with each format's leading signature. The returned
// extension becomes the stored avatar's suffix. A file shorter than 12 bytes gives "" even if its
// start matches. WebP needs both "RIFF" at offset 0 and "WEBP" at offset 8.
std::string sniff_image(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char b[12] = {};
  in.read(b, sizeof b);
  auto at = [&](size_t i, const char* m) { return std::string_view(b + i, std::strlen(m)) == m; };
  if (in.gcount() < 12) return "";
  if (at(0, "\xFF\xD8\xFF")) return "jpg";
  if (at(0, "\x89PNG")) return "png";
  if (at(0, "GIF8")) return "gif";
  if (at(0, "RIFF") && at(8, "WEBP")) return "webp";
  return "";
}

// The fixed /users/me paths come before the /users/([^/]+) pattern, which would also match "me".
void register_users(Router& r) {
  r.get("/users/me", Auth::required, get_me);
  r.post("/users/me", Auth::required, update_me);
  r.post_stream("/users/me/avatar", Auth::required, upload_avatar);
  r.get("/users/me/blocks", Auth::required, blocks);
  r.get(R"(/users/([^/]+))", Auth::optional, get_profile);
  r.post(R"(/users/([^/]+)/follow)", Auth::required, follow);
  r.del(R"(/users/([^/]+)/follow)", Auth::required, unfollow);
  r.post(R"(/users/([^/]+)/block)", Auth::required, block);
  r.del(R"(/users/([^/]+)/block)", Auth::required, unblock);
}

}  // namespace qav
