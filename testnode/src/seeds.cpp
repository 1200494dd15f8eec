// One seed: its record, likes, bookmarks, comments, plays, play links, edits
// and reports.
#include "seeds.hpp"

#include "crypto.hpp"
#include "ledger.hpp"
#include "media_hooks.hpp"

namespace qav {

// Anonymous requests get the default Viewer with id -1 and no exclusive access; a logged-in user's
// access follows Ctx::may_see_exclusive, which asks for phone verification only when the node
// requires it.
Viewer viewer_of(const Ctx& c) {
  if (!c.user) return {};
  return Viewer{c.user->id, c.may_see_exclusive()};
}

std::string media_path(const std::string& id, const std::string& file) { return "/media/" + id + "/" + file; }

// The query string carries the expiry and an HMAC under the node secret over "media|id|file|exp",
// so any change to the id, file name or expiry makes the signature check fail.
std::string signed_media_path(const Node& node, const std::string& id, const std::string& file, int64_t expires) {
  std::string exp = std::to_string(expires);
  return media_path(id, file) + "?exp=" + exp + "&sig=" + hmac_hex(node.secret, "media|" + id + "|" + file + "|" + exp);
}

bool check_media_signature(const Node& node, const std::string& id, const std::string& file,
                           const std::string& exp, const std::string& sig) {
  // At most 12 digits keeps std::stoll from overflowing, and signs, spaces and empty values are
  // rejected before any parsing.
  if (exp.empty() || exp.size() > 12 || exp.find_first_not_of("0123456789") != std::string::npos) return false;
  // A link is rejected once its expiry second has passed; an expiry equal to now still passes.
  if (std::stoll(exp) < now()) return false;
  // The signature is recomputed exactly as signed_media_path builds it and compared with equal_ct.
  return equal_ct(sig, hmac_hex(node.secret, "media|" + id + "|" + file + "|" + exp));
}

// Fills in the scan members of a stored download record from the seed's age rather than from any
// real scan.
json download_json(const Node& node, const std::string& id, const std::string& stored, int64_t created_at) {
  json d = json::parse(stored);
  if (node.opt.no_scanner) {
    d["status"] = "unavailable";
    d["engine"] = "";
    d["scanned_at"] = "";
  } else if (now() < created_at + kScanDelaySeconds) {
    d["status"] = "pending";
    d["engine"] = "";
    d["scanned_at"] = "";
  } else {
    // There is no real scanner here: the node only pretends that one ran.
    d["status"] = "clean";
    d["engine"] = "qav-testnode (simulated scan)";
    d["scanned_at"] = iso_time(created_at + kScanDelaySeconds);
  }
  // An override from scan_override replaces only the status, leaving engine and scanned_at as
  // computed above.
  if (auto status = scan_override(id)) d["status"] = *status;
  return d;
}

// Reads one row of kSeedSelect by column position, so these indices must follow that SELECT's
// column order, with the viewer's like, bookmark and follow flags at 23 to 25 and owner_id at 26.
json seed_row_json(const Stmt& s, const Viewer& v, const Node& node) {
  std::string id = s.s(0), kind = s.s(6), file = s.s(9);
  bool is_text = s.i(8) != 0, exclusive = s.i(14) != 0;
  bool own = s.i(26) == v.id;
  json j = {{"id", id},
            {"owner", s.s(1)},
            {"title", s.s(3)},
            {"description", s.s(4)},
            {"tags", json::parse(s.s(5))},
            {"content_type", s.s(7)},
            {"exclusive", exclusive},
            {"file_size", s.i(10)},
            {"views", s.i(17)},
            {"qav_earned", coins(s.i(18))},
            {"created_at", iso_time(s.i(19))},
            {"edited_at", s.i(20) ? iso_time(s.i(20)) : ""},
            {"likes", s.i(21)},
            {"comments", s.i(22)},
            {"liked", s.i(23) != 0},
            {"bookmarked", s.i(24) != 0},
            {"following", s.i(25) != 0}};
  if (!s.s(2).empty()) j["owner_avatar"] = "/avatars/" + s.s(2);
  // Others reading an exclusive text post see an empty description, because that text is the
  // exclusive content.
  if (exclusive && is_text && !own) j["description"] = "";  // the text comes with the play links
  // The plain media path goes to non-exclusive seeds and to the owner; other viewers of an
  // exclusive seed get no full member and must ask the play endpoint for a signed link.
  if (!file.empty() && !(exclusive && !own)) j["full"] = media_path(id, file);
  // For the owner of an exclusive seed, the plain path just set is replaced by a signed one valid
  // for kPlayLinkSeconds.
  if (!file.empty() && exclusive && own) j["full"] = signed_media_path(node, id, file, now() + kPlayLinkSeconds);
  if (!s.s(11).empty()) j["thumb"] = media_path(id, s.s(11));
  if (s.i(12)) j["teaser"] = "/teasers/" + id + ".mp4";
  // The teaser length is only reported for exclusive videos, the only seeds that get a teaser at
  // upload.
  if (exclusive && kind == "video") j["teaser_seconds"] = s.i(13);
  if (!s.s(15).empty()) j["download"] = download_json(node, id, s.s(15), s.i(19));
  if (!s.s(16).empty()) j["repost_of"] = {{"owner", s.s(16)}};
  return j;
}

// Reuses the listing query with a single-id WHERE, so one seed and a list entry have the same
// shape.
std::optional<json> seed_json(Node& node, const std::string& id, const Viewer& v) {
  auto items = list_seeds(node, v, "WHERE s.id = ?", id);
  if (items.empty()) return std::nullopt;
  return items[0];
}

std::pair<int64_t, int64_t> page_of(const Ctx& c, int64_t def) {
  auto num = [&](const char* name, int64_t d, int64_t lo, int64_t hi) {
    auto v = c.form(name);
    // Values that are missing, empty, over nine digits or not plain digits fall back to the
    // default, so std::stoll never sees a sign or overflows.
    if (!v || v->empty() || v->size() > 9 || v->find_first_not_of("0123456789") != std::string::npos) return d;
    // Example: limit=500 becomes 200, limit=0 becomes 1, limit=-5 falls back to def, and
    // offset=abc falls back to 0.
    return std::clamp<int64_t>(std::stoll(*v), lo, hi);
  };
  return {num("limit", def, 1, 200), num("offset", 0, 0, 1'000'000'000)};
}

namespace {

// The columns the per-seed actions need, without the viewer-dependent counts of kSeedSelect.
struct SeedRow {
  int64_t owner_id;
  std::string owner, kind, file, title, description, tags;
  bool exclusive, is_text;
};

std::optional<SeedRow> load_seed(Db& db, const std::string& id) {
  auto s = db.q("SELECT s.owner_id, u.username, s.kind, s.file, s.title, s.description, s.tags, s.exclusive, "
                "s.is_text FROM seeds s JOIN users u ON u.id = s.owner_id WHERE s.id = ?",
                id);
  if (!s.step()) return std::nullopt;
  return SeedRow{s.i(0), s.s(1), s.s(2), s.s(3), s.s(4), s.s(5), s.s(6), s.i(7) != 0, s.i(8) != 0};
}

// Runs `f` with the lock held and the seed loaded, or answers 404.
template <class F>
Result with_seed(Ctx& c, F&& f) {
  // Capture group 1 of the route pattern registered in register_seeds holds the seed id.
  std::string id = c.arg(1);
  auto lk = c.node.lock();
  // A malformed id gets the same 404 as an unknown one, without touching the database.
  auto row = valid_seed_id(id) ? load_seed(c.node.db, id) : std::nullopt;
  if (!row) return fail(404, "Seed not found.");
  // f runs while lk is held, so all the database work of the callbacks happens under the node
  // lock.
  return f(id, *row);
}

Result get_seed(Ctx& c) {
  std::string id = c.arg(1);
  auto lk = c.node.lock();
  auto j = valid_seed_id(id) ? seed_json(c.node, id, viewer_of(c)) : std::nullopt;
  if (!j) return fail(404, "Seed not found.");
  return *j;
}

Result toggle_like(Ctx& c) {
  return with_seed(c, [&](const std::string& id, const SeedRow&) -> Result {
    Db& db = c.node.db;
    // The delete doubles as the test: if it removed nothing the user had not liked the seed and a
    // like is inserted, so each call flips the state.
    db.q("DELETE FROM likes WHERE user_id = ? AND seed_id = ?", c.me().id, id).run();
    bool liked = db.changes() == 0;
    if (liked) db.q("INSERT INTO likes (user_id, seed_id) VALUES (?, ?)", c.me().id, id).run();
    // The count is taken after the change, so the reply reflects this request's toggle.
    auto count = db.scalar("SELECT COUNT(*) FROM likes WHERE seed_id = ?", id);
    return json{{"liked", liked}, {"like_count", *count}};
  });
}

Result toggle_bookmark(Ctx& c) {
  return with_seed(c, [&](const std::string& id, const SeedRow&) -> Result {
    Db& db = c.node.db;
    db.q("DELETE FROM bookmarks WHERE user_id = ? AND seed_id = ?", c.me().id, id).run();
    bool marked = db.changes() == 0;
    if (marked) db.q("INSERT INTO bookmarks (user_id, seed_id, created_at) VALUES (?, ?, ?)", c.me().id, id, now()).run();
    return json{{"bookmarked", marked}};
  });
}

json comment_json(const Stmt& s) {
  json j = {{"id", std::to_string(s.i(0))}, {"owner", s.s(1)}, {"text", s.s(2)}, {"created_at", iso_time(s.i(3))}};
  if (!s.s(4).empty()) j["owner_avatar"] = "/avatars/" + s.s(4);
  return j;
}

constexpr const char* kCommentSelect =
    "SELECT c.id, u.username, c.text, c.created_at, u.avatar FROM comments c JOIN users u ON u.id = c.user_id ";

Result list_comments(Ctx& c) {
  // Paging is read before the lock is taken; comments come newest first by id, 50 per page unless
  // the query asks otherwise.
  auto [limit, offset] = page_of(c, 50);
  return with_seed(c, [&](const std::string& id, const SeedRow&) -> Result {
    auto s = c.node.db.q(std::string(kCommentSelect) + "WHERE c.seed_id = ? ORDER BY c.id DESC LIMIT ? OFFSET ?",
                         id, limit, offset);
    json items = json::array();
    while (s.step()) items.push_back(comment_json(s));
    auto total = c.node.db.scalar("SELECT COUNT(*) FROM comments WHERE seed_id = ?", id);
    return json{{"items", items}, {"total", *total}};
  });
}

Result add_comment(Ctx& c) {
  // Text is checked before with_seed takes the lock; the limit counts UTF-8 characters after
  // trimming, so 1000 characters may span several thousand bytes.
  std::string text = trim(c.form("text").value_or(""));
  if (text.empty()) return invalid("text", "must not be empty");
  if (!valid_utf8(text) || utf8_len(text) > 1000) return invalid("text", "must be at most 1000 characters");
  return with_seed(c, [&](const std::string& id, const SeedRow&) -> Result {
    Db& db = c.node.db;
    db.q("INSERT INTO comments (seed_id, user_id, text, created_at) VALUES (?, ?, ?, ?)", id, c.me().id, text, now())
        .run();
    // The new comment is read back through the same join as listings, so the reply has the owner's
    // name and avatar.
    auto s = db.q(std::string(kCommentSelect) + "WHERE c.id = ?", db.last_id());
    s.step();
    auto count = db.scalar("SELECT COUNT(*) FROM comments WHERE seed_id = ?", id);
    return json{{"comment", comment_json(s)}, {"comment_count", *count}};
  });
}

// A viewer's first play of someone else's seed counts a view and pays the
// creator once.
Result played(Ctx& c) {
  return with_seed(c, [&](const std::string& id, const SeedRow& row) -> Result {
    Db& db = c.node.db;
    json none = {{"credited", false}, {"amount", 0}};
    // Plays of one's own seed are never counted or paid.
    if (row.owner_id == c.me().id) return none;
    Tx tx(db);
    db.q("INSERT OR IGNORE INTO plays (seed_id, user_id) VALUES (?, ?)", id, c.me().id).run();
    // A repeated play by the same user inserts nothing, and a changes() of zero then means this
    // view was counted before.
    if (db.changes() == 0) return none;
    db.q("UPDATE seeds SET views = views + 1 WHERE id = ?", id).run();
    auto wallet = first_wallet(db, row.owner_id);
    // A creator without a wallet still gets the view counted, but no reward is recorded.
    if (!wallet) {
      tx.commit();
      return none;
    }
    // The reward moves kViewRewardCents from the treasury to the creator's first wallet and adds
    // it to the seed's earned total in the same transaction.
    record_tx(db, kTreasury, *wallet, kViewRewardCents, "View reward", "REWARD");
    db.q("UPDATE seeds SET earned_cents = earned_cents + ? WHERE id = ?", kViewRewardCents, id).run();
    tx.commit();
    return json{{"credited", true}, {"amount", coins(kViewRewardCents)}};
  });
}

Result play(Ctx& c) {
  return with_seed(c, [&](const std::string& id, const SeedRow& row) -> Result {
    bool own = row.owner_id == c.me().id;
    // The owner may always play; other users need exclusive access only for exclusive seeds, and
    // Auth::required on this route means c.me() has a user.
    if (row.exclusive && !own && !c.may_see_exclusive())
      return fail(403, "Verify your phone number to see exclusive content on this node.");
    int64_t exp = now() + kPlayLinkSeconds;
    // expires_in may be replaced by play_expiry_override when one is set.
    json j = {{"expires_in", play_expiry_override().value_or(kPlayLinkSeconds)}};
    if (!row.file.empty()) {
      std::string full = signed_media_path(c.node, id, row.file, exp);
      j["full"] = full;
      // A separate streaming address, as a real node gives one (the file is the same here).
      if (row.kind == "video" || row.kind == "audio") j["stream"] = full + "&stream=1";
    }
    // The withheld text of an exclusive text post is delivered here, beside any file links.
    if (row.is_text) j["text"] = row.description;
    return j;
  });
}

json edit_json(const Stmt& s) {
  return {{"title", s.s(0)}, {"description", s.s(1)}, {"tags", json::parse(s.s(2))}, {"edited_at", iso_time(s.i(3))}};
}

Result edit(Ctx& c) {
  // Each field is optional; sent ones are length-checked in UTF-8 characters before the lock is
  // taken, and absent ones keep their stored values.
  auto title = c.form("title"), desc = c.form("description"), tags = c.form("tags");
  if (title && (!valid_utf8(*title) || utf8_len(*title) > 300)) return invalid("title", "must be at most 300 characters");
  if (desc && (!valid_utf8(*desc) || utf8_len(*desc) > 20000)) return invalid("description", "must be at most 20000 characters");
  if (tags && (!valid_utf8(*tags) || utf8_len(*tags) > 1000)) return invalid("tags", "must be at most 1000 characters");
  return with_seed(c, [&](const std::string& id, const SeedRow& row) -> Result {
    if (row.owner_id != c.me().id) return fail(403, "Only the creator can edit this post.");
    Db& db = c.node.db;
    int64_t t = now();
    std::string new_title = title ? trim(*title) : row.title;
    std::string new_desc = desc ? trim(*desc) : row.description;
    // Sent tags go through split_tags and are stored as a JSON array string, the same format the
    // upload path writes.
    std::string new_tags = tags ? json(split_tags(*tags)).dump() : row.tags;
    Tx tx(db);
    // The first edit also keeps the original version, so the history is whole.
    if (!db.scalar("SELECT 1 FROM edits WHERE seed_id = ?", id))
      db.q("INSERT INTO edits (seed_id, title, description, tags, edited_at) "
           "SELECT id, title, description, tags, created_at FROM seeds WHERE id = ?", id).run();
    db.q("UPDATE seeds SET title = ?, description = ?, tags = ?, edited_at = ? WHERE id = ?", new_title, new_desc,
         new_tags, t, id).run();
    // Every edit, including the current one, is appended to edits, so the newest entry matches the
    // seed itself.
    db.q("INSERT INTO edits (seed_id, title, description, tags, edited_at) VALUES (?, ?, ?, ?, ?)", id, new_title,
         new_desc, new_tags, t).run();
    tx.commit();
    return json{{"title", new_title}, {"description", new_desc}, {"tags", json::parse(new_tags)},
                {"edited_at", iso_time(t)}};
  });
}

Result edits(Ctx& c) {
  return with_seed(c, [&](const std::string& id, const SeedRow& row) -> Result {
    // An exclusive text's history would otherwise give its withheld text away.
    bool withhold = row.exclusive && row.is_text && !(c.user && (c.user->id == row.owner_id || c.may_see_exclusive()));
    auto s = c.node.db.q("SELECT title, description, tags, edited_at FROM edits WHERE seed_id = ? ORDER BY id DESC", id);
    json list = json::array();
    while (s.step()) {
      json e = edit_json(s);
      if (withhold) e["description"] = "";
      list.push_back(e);
    }
    return json{{"edits", list}};
  });
}

Result report(Ctx& c) {
  std::string reason = trim(c.form("reason").value_or(""));
  // The 200 limit counts bytes after trimming, unlike the character limits used for comments and
  // edits.
  if (reason.empty() || reason.size() > 200) return invalid("reason", "must be 1 to 200 characters");
  return with_seed(c, [&](const std::string& id, const SeedRow&) -> Result {
    c.node.db.q("INSERT INTO reports (seed_id, user_id, reason, created_at) VALUES (?, ?, ?, ?)", id, c.me().id,
                reason, now()).run();
    return json{{"reported", true}};
  });
}

}  // namespace

void register_seeds(Router& r) {
  // The single capture group is the seed id that c.arg(1) reads; each sub-route is appended after
  // it.
  const std::string seed = R"(/seeds/([^/]+))";
  r.get(seed, Auth::none, get_seed);
  r.post(seed + "/like", Auth::required, toggle_like);
  r.post(seed + "/bookmark", Auth::required, toggle_bookmark);
  r.get(seed + "/comments", Auth::none, list_comments);
  r.post(seed + "/comments", Auth::required, add_comment);
  r.post(seed + "/played", Auth::required, played);
  r.get(seed + "/play", Auth::required, play);
  r.post(seed + "/edit", Auth::required, edit);
  r.get(seed + "/edits", Auth::optional, edits);
  r.post(seed + "/report", Auth::required, report);
}

}  // namespace qav
