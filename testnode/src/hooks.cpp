/*
 * Adds test controls to the node. Hooks::intercept runs on every request and reads the shared
 * Hooks state under its mutex. The /_test/ endpoints change that state: a queue of injected
 * failures, latency by path, and request counters. The account endpoints take the node lock
 * instead and change the database directly.
 */
#include "hooks.hpp"

#include "verify.hpp"

#include <chrono>
#include <thread>

namespace qav {

bool Hooks::intercept(const httplib::Request& req, httplib::Response& res) {
  // Test endpoints are never counted, slowed or failed, so an injected fault cannot lock out the
  // hooks themselves.
  if (req.path.starts_with("/_test/")) return false;
  int wait = 0;
  std::optional<Fault> due;
  {
    std::lock_guard lk(mu);
    ++total;
    ++counters[req.method + " " + req.path];
    // The latency for all paths ("") and for this path add up: 100 ms for "" plus 250 ms for
    // "/feed" delays /feed by 350 ms.
    for (const auto& key : {std::string(), req.path})
      if (auto it = latency_ms.find(key); it != latency_ms.end()) wait += it->second;
    // The first matching fault in insertion order applies. It is removed once its count runs out,
    // so count 3 fails the next three matching requests.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (it->path != req.path || (!it->method.empty() && it->method != req.method)) continue;
      due = *it;
      if (--it->remaining <= 0) faults.erase(it);
      break;
    }
  }
  // The sleep happens after the mutex is released, so other requests are not held up by this wait.
  if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  if (!due) return false;
  send_error(res, Error{due->status, due->detail.empty() ? "Injected failure (test hook)." : due->detail});
  // The body, if any, was not read: the connection must not be reused.
  res.set_header("Connection", "close");
  return true;
}

namespace {

std::expected<json, Error> body_of(const Ctx& c) {
  // An empty body counts as {}. Parsing with exceptions off turns bad JSON into a value that is
  // not an object, which gives the 422.
  json b = json::parse(c.req.body.empty() ? "{}" : c.req.body, nullptr, false);
  if (!b.is_object()) return std::unexpected(Error{422, json::array({{{"loc", {"body"}}, {"msg", "must be a JSON object"}}})});
  return b;
}

Result fail_next(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  std::string path = b->value("path", "");
  // The status defaults to 503 and the count to 1; method and detail may be empty.
  int status = b->value("status", 503), count = b->value("count", 1);
  if (path.empty() || path[0] != '/') return invalid("path", "must start with /");
  if (status < 400 || status > 599) return invalid("status", "must be 400 to 599");
  if (count < 1 || count > 1000) return invalid("count", "must be 1 to 1000");
  std::lock_guard lk(c.node.hooks->mu);
  c.node.hooks->faults.push_back({b->value("method", ""), path, status, count, b->value("detail", "")});
  return json{{"ok", true}};
}

Result latency(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  int ms = b->value("ms", 0);
  if (ms < 0 || ms > 30000) return invalid("ms", "must be 0 to 30000");
  std::lock_guard lk(c.node.hooks->mu);
  // A path of "" means every path, and ms 0 removes the entry instead of storing zero.
  if (ms == 0) c.node.hooks->latency_ms.erase(b->value("path", ""));
  else c.node.hooks->latency_ms[b->value("path", "")] = ms;
  return json{{"ok", true}};
}

Result expire(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  auto lk = c.node.lock();
  auto u = find_user(c.node.db, b->value("username", ""));
  if (!u) return fail(404, "User not found.");
  // Deletes every token of the user, and the reply counts how many rows went.
  c.node.db.q("DELETE FROM tokens WHERE user_id = ?", u->id).run();
  return json{{"expired", c.node.db.changes()}};
}

Result verify(Ctx& c) {
  auto b = body_of(c);
  if (!b) return std::unexpected(b.error());
  auto lk = c.node.lock();
  auto u = find_user(c.node.db, b->value("username", ""));
  if (!u) return fail(404, "User not found.");
  // Both flags change in one transaction. phone defaults to true and email to false.
  Tx tx(c.node.db);
  if (b->value("phone", true)) mark_phone_verified(c.node.db, u->id);
  if (b->value("email", false)) c.node.db.q("UPDATE users SET email_verified = 1 WHERE id = ?", u->id).run();
  tx.commit();
  return json{{"ok", true}};
}

Result counters(Ctx& c) {
  std::lock_guard lk(c.node.hooks->mu);
  return json{{"total", c.node.hooks->total}, {"requests", c.node.hooks->counters}};
}

// Clears the in-memory hook state only; database changes made by expire or verify stay.
Result reset(Ctx& c) {
  std::lock_guard lk(c.node.hooks->mu);
  c.node.hooks->faults.clear();
  c.node.hooks->latency_ms.clear();
  c.node.hooks->counters.clear();
  c.node.hooks->total = 0;
  return json{{"ok", true}};
}

}  // namespace

// None of these routes needs auth.
void register_hooks(Router& r) {
  r.post("/_test/fail", Auth::none, fail_next);
  r.post("/_test/latency", Auth::none, latency);
  r.post("/_test/expire", Auth::none, expire);
  r.post("/_test/verify", Auth::none, verify);
  r.get("/_test/counters", Auth::none, counters);
  r.post("/_test/reset", Auth::none, reset);
}

}  // namespace qav
