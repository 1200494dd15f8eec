/*
 * Wraps cpp-httplib routes so each handler receives a Ctx and returns a Result instead of writing
 * the response itself. get, post, del and post_stream each build a fresh Ctx per request and hand
 * it to run. run authenticates from a bearer token when the route needs it or a token was sent,
 * calls the handler, turns exceptions into a 500 and writes either the error or the JSON value.
 * authenticate hashes the presented token, looks it up under the node lock and fills in the
 * account through load_user.
 */
#include "router.hpp"

#include "crypto.hpp"

#include <iostream>

namespace qav {

namespace {

// Yields an empty optional when no Authorization header came, the user when a live token matches,
// and a 401 error otherwise.
std::expected<std::optional<User>, Error> authenticate(Node& node, const httplib::Request& req) {
  std::string h = req.get_header_value("Authorization");
  if (h.empty()) return std::optional<User>();
  // The scheme word is compared case-insensitively, and at least one character must follow "bearer
  // " for a token to exist.
  if (h.size() < 8 || lower(h.substr(0, 7)) != "bearer ") return std::unexpected(Error{401, "Not authenticated."});
  // The lookup matches the SHA-256 of the token, not the raw token, and rows whose expires_at has
  // passed are excluded.
  std::string hash = sha256_hex(trim(h.substr(7)));
  auto lk = node.lock();
  auto s = node.db.q("SELECT user_id FROM tokens WHERE hash = ? AND expires_at > ?", hash, now());
  if (!s.step()) return std::unexpected(Error{401, "Your login has expired or was revoked."});
  auto u = load_user(node.db, s.i(0));
  // A token whose user row is gone is treated like no valid login.
  if (!u) return std::unexpected(Error{401, "Not authenticated."});
  return u;
}

}  // namespace

std::optional<User> load_user(Db& db, int64_t id) {
  auto s = db.q("SELECT id, username, email, phone_verified, email_verified FROM users WHERE id = ?", id);
  if (!s.step()) return std::nullopt;
  return User{s.i(0), s.s(1), s.s(2), s.i(3) != 0, s.i(4) != 0};
}

std::optional<User> find_user(Db& db, std::string_view name) {
  auto id = db.scalar("SELECT id FROM users WHERE username = ?", name);
  return id ? load_user(db, *id) : std::nullopt;
}

bool valid_seed_id(std::string_view id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

void Router::run(Ctx& c, Auth auth, const std::function<Result(Ctx&)>& h) {
  // The auth step and the handler run inside an immediately called lambda, so an exception from
  // either becomes a logged 500 rather than escaping into the server.
  Result r = [&]() -> Result {
    try {
      if (auth != Auth::none || c.req.has_header("Authorization")) {
        auto u = authenticate(c.node, c.req);
        // A credential that was sent but is no longer valid is an error even
        // where a login is optional, so clients notice an expired session.
        if (!u) return std::unexpected(u.error());
        c.user = *u;
      }
      if (auth == Auth::required && !c.user) return fail(401, "Not authenticated.");
      return h(c);
    } catch (const std::exception& e) {
      std::cerr << "error: " << c.req.method << ' ' << c.req.path << ": " << e.what() << '\n';
      return fail(500, "Internal error.");
    }
  }();
  if (!r) {
    // 401 replies carry WWW-Authenticate: Bearer so clients know which credential is expected.
    if (r.error().status == 401) c.res.set_header("WWW-Authenticate", "Bearer");
    send_error(c.res, r.error());
  } else if (!c.replied) {
    // A status of -1 means the handler set none, so 200 is used; a handler that set, say, 201
    // keeps it.
    send_json(c.res, c.res.status == -1 ? 200 : c.res.status, *r);
  }
}

void Router::get(const std::string& pattern, Auth auth, Handler h) {
  svr_.Get(pattern, [this, auth, h](const httplib::Request& req, httplib::Response& res) {
    Ctx c{req, res, node_, {}};
    run(c, auth, h);
  });
}

void Router::post(const std::string& pattern, Auth auth, Handler h) {
  svr_.Post(pattern, [this, auth, h](const httplib::Request& req, httplib::Response& res) {
    Ctx c{req, res, node_, {}};
    run(c, auth, h);
  });
}

void Router::del(const std::string& pattern, Auth auth, Handler h) {
  svr_.Delete(pattern, [this, auth, h](const httplib::Request& req, httplib::Response& res) {
    Ctx c{req, res, node_, {}};
    run(c, auth, h);
  });
}

void Router::post_stream(const std::string& pattern, Auth auth, StreamHandler h) {
  svr_.Post(pattern, [this, auth, h](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
    Ctx c{req, res, node_, {}};
    // Becomes true only if run got past the auth checks and called the handler, which is what
    // reads the body.
    bool read = false;
    run(c, auth, [&](Ctx& cc) {
      read = true;
      return h(cc, reader);
    });
    // A refused request leaves its body unread on the socket; closing the
    // connection keeps those bytes from being taken for the next request.
    if (!read || res.status >= 400) res.set_header("Connection", "close");
  });
}

}  // namespace qav
