/*
 * Holds the state behind the media test hooks in one process-wide MediaHooks object, guarded by
 * its mutex. The POST handlers check a JSON body, then set or clear one of three things: a scan
 * status for a seed, an override for the play-link lifetime, or a slow-media setting.
 * scan_override, play_expiry_override and slow_media read those values under the same lock and
 * return copies for the serving code. add_models instead writes demo 3D models into the database
 * under the node lock. The overrides live only in memory.
 */
#include "media_hooks.hpp"

#include "demo_models.hpp"
#include "seeds.hpp"

#include <map>
#include <mutex>

namespace qav {

namespace {

struct MediaHooks {
  std::mutex mu;
  // Only seeds with an override are present; a missing key means the real scan state applies.
  std::map<std::string, std::string> scans;  // seed id -> status
  std::optional<int64_t> play_expiry;
  std::optional<SlowMedia> slow;
};

// A function-local static: it is created on first use and shared by every request thread.
MediaHooks& state() {
  static MediaHooks hooks;
  return hooks;
}

std::expected<json, Error> body_of(const Ctx& c) {
  // Parses without throwing. An empty body counts as {}, and invalid JSON or a non-object becomes
  // a 422 shaped like a validation error list.
  json b = json::parse(c.req.body.empty() ? "{}" : c.req.body, nullptr, false);
  if (!b.is_object()) return std::unexpected(Error{422, json::array({{{"loc", {"body"}}, {"msg", "must be a JSON object"}}})});
  return b;
}

// {"seed": id, "status": "error"}: the download reports that scan status; "" forgets it.
Result set_scan(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  std::string seed = b->value("seed", ""), status = b->value("status", "");
  if (!valid_seed_id(seed)) return invalid("seed", "must be a seed id");
  if (status.size() > 32) return invalid("status", "must be at most 32 characters");
  std::lock_guard lk(state().mu);
  // An empty status removes the override, so the download reports its real scan state again.
  if (status.empty()) state().scans.erase(seed);
  else state().scans[seed] = status;
  return json{{"ok", true}};
}

// {"expires_in": 90}: what play links report (0 included); null or missing: the node's own.
Result set_play_expiry(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  std::lock_guard lk(state().mu);
  auto it = b->find("expires_in");
  if (it == b->end() || it->is_null()) {
    state().play_expiry.reset();
    return json{{"ok", true}};
  }
  // Floats and booleans fail is_number_integer, so 90.5 or true are rejected; 0 is kept as a real
  // override.
  if (!it->is_number_integer() || *it < 0 || *it > 86400) return invalid("expires_in", "must be 0 to 86400");
  state().play_expiry = it->get<int64_t>();
  return json{{"ok", true}};
}

// {"chunk": 64, "ms": 200}: media bodies go out chunk bytes at a time, ms apart; "ms": 0 ends it.
Result set_slow_media(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  // chunk defaults to 1024 and ms to 0, so a body that gives only a chunk clears the slow setting.
  int chunk = b->value("chunk", 1024), ms = b->value("ms", 0);
  if (chunk < 1 || chunk > 1 << 20) return invalid("chunk", "must be 1 to 1048576");
  if (ms < 0 || ms > 10000) return invalid("ms", "must be 0 to 10000");
  std::lock_guard lk(state().mu);
  if (ms == 0) state().slow.reset();
  else state().slow = SlowMedia{static_cast<size_t>(chunk), ms};
  return json{{"ok", true}};
}

// {"owner": "alice", "copies": 1, "cubes": false}: adds the demo 3D models (only the
// small cubes with "cubes") as the owner's seeds.
Result add_models(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  int copies = b->value("copies", 1);
  if (copies < 1 || copies > 100) return invalid("copies", "must be 1 to 100");
  auto lk = c.node.lock();
  auto owner = find_user(c.node.db, b->value("owner", "alice"));
  if (!owner) return fail(404, "User not found.");
  // The whole batch is inserted in one database transaction, committed only after every model has
  // been added.
  Tx tx(c.node.db);
  json seeds = json::array();
  for (const auto& [id, title] : add_demo_models(c.node, owner->id, copies, b->value("cubes", false)))
    seeds.push_back({{"id", id}, {"title", title}});
  tx.commit();
  return json{{"seeds", seeds}};
}

}  // namespace

std::optional<std::string> scan_override(const std::string& seed_id) {
  std::lock_guard lk(state().mu);
  auto it = state().scans.find(seed_id);
  if (it == state().scans.end()) return std::nullopt;
  // Returns a copy, so the caller holds neither the mutex nor a reference into the map.
  return it->second;
}

std::optional<int64_t> play_expiry_override() {
  std::lock_guard lk(state().mu);
  return state().play_expiry;
}

std::optional<SlowMedia> slow_media() {
  std::lock_guard lk(state().mu);
  return state().slow;
}

void register_media_hooks(Router& r) {
  r.post("/_test/scan", Auth::none, set_scan);
  r.post("/_test/play-expiry", Auth::none, set_play_expiry);
  r.post("/_test/slow-media", Auth::none, set_slow_media);
  r.post("/_test/models", Auth::none, add_models);
}

}  // namespace qav
