// Phone and e-mail verification. The node serves the verification pages
// itself: a page with one button that marks the account verified.
#include "verify.hpp"

#include "crypto.hpp"
#include "ledger.hpp"
#include "router.hpp"

namespace qav {

namespace {

// Added to now() when a link is made. link_user accepts the link only while expires_at is still
// later than now().
constexpr int64_t kLinkLifetime = 3600;

// Only sha256_hex of the token is stored; the raw token appears only in the returned URL. Expired
// links are purged on every call. Each call adds a new link without removing the user's older
// unexpired ones.
std::string new_link(Ctx& c, const std::string& kind) {
  std::string token = random_token();
  auto lk = c.node.lock();
  c.node.db.q("DELETE FROM verify_links WHERE expires_at <= ?", now()).run();
  c.node.db.q("INSERT INTO verify_links (hash, user_id, kind, expires_at) VALUES (?, ?, ?, ?)", sha256_hex(token),
              c.me().id, kind, now() + kLinkLifetime).run();
  return base_url(c.req, c.node.opt.host, c.node.opt.port) + "/verify/" + kind + "?t=" + token;
}

// The user a verification link belongs to, if it is valid for `kind`.
std::optional<int64_t> link_user(Db& db, const std::string& token, const std::string& kind) {
  // The kind must match, so a phone token is refused on the e-mail pages. A link whose expires_at
  // equals now() is rejected here, which matches the purge's <= in new_link.
  return db.scalar("SELECT user_id FROM verify_links WHERE hash = ? AND kind = ? AND expires_at > ?",
                   sha256_hex(token), kind, now());
}

Result status(Ctx& c) {
  auto lk = c.node.lock();
  Db& db = c.node.db;
  auto s = db.q("SELECT phone_verified, grant_cents, bonus_cents FROM users WHERE id = ?", c.me().id);
  s.step();
  json wallets = json::array();
  // created_at orders the wallets, and rowid breaks ties between wallets created at the same time.
  auto w = db.q("SELECT id FROM wallets WHERE owner_id = ? ORDER BY created_at, rowid", c.me().id);
  while (w.step()) wallets.push_back(w.s(0));
  return json{{"verified", s.i(0) != 0},
              {"wallets", wallets},
              {"rewards", {{"grant", coins(s.i(1))}, {"first_post_bonus", coins(s.i(2))}}},
              {"phone_required", c.node.opt.phone_required}};
}

Result phone_link(Ctx& c) {
  // An already verified phone gets an empty url and no new link row.
  if (c.me().phone_verified) return json{{"verified", true}, {"url", ""}};
  return json{{"verified", false}, {"url", new_link(c, "phone")}};
}

Result email_link(Ctx& c) { return json{{"url", new_link(c, "email")}, {"email_verified", c.me().email_verified}}; }

const char* kExpired = "<h1>This link has expired</h1><p class=\"muted\">Start the verification again in QAV.</p>";

Result phone_page(Ctx& c) {
  // Set before any return, so every path, including the expired page, is marked as answered by the
  // page it sends itself; the returned json() carries nothing.
  c.replied = true;
  // A missing t becomes "", which matches no hash and shows the expired page.
  std::string t = c.form("t").value_or("");
  auto lk = c.node.lock();
  if (!link_user(c.node.db, t, "phone")) {
    send_page(c.res, 400, "Verify your phone", kExpired);
    return json();
  }
  // The token is HTML-escaped into a hidden field, and the form posts it back to phone_submit.
  send_page(c.res, 200, "Verify your phone",
            "<h1>Verify your phone</h1><p class=\"muted\">This is the QAV local test node: no text message is "
            "sent. Press the button to mark your phone number as verified.</p><form method=\"post\" "
            "action=\"/verify/phone\"><input type=\"hidden\" name=\"t\" value=\"" + html_escape(t) +
                "\"><button>Verify my phone</button></form>");
  return json();
}

Result phone_submit(Ctx& c) {
  c.replied = true;
  std::string t = c.form("t").value_or("");
  auto lk = c.node.lock();
  auto user = link_user(c.node.db, t, "phone");
  if (!user) {
    send_page(c.res, 400, "Verify your phone", kExpired);
    return json();
  }
  // Marking the phone verified (which also settles rewards) and deleting the link commit together,
  // so each link verifies only once.
  Tx tx(c.node.db);
  mark_phone_verified(c.node.db, *user);
  c.node.db.q("DELETE FROM verify_links WHERE hash = ?", sha256_hex(t)).run();
  tx.commit();
  send_page(c.res, 200, "Phone verified",
            "<h1 class=\"ok\">Phone verified</h1><p>You can close this page and go back to QAV.</p>");
  return json();
}

Result email_page(Ctx& c) {
  c.replied = true;
  std::string t = c.form("t").value_or("");
  auto lk = c.node.lock();
  auto user = link_user(c.node.db, t, "email");
  if (!user) {
    send_page(c.res, 400, "Verify your e-mail", kExpired);
    return json();
  }
  auto u = load_user(c.node.db, *user);
  send_page(c.res, 200, "Verify your e-mail",
            "<h1>Verify your e-mail</h1><p class=\"muted\">This is the QAV local test node: no mail is sent. "
            "Check the address and press the button.</p><form method=\"post\" action=\"/verify/email\">"
            "<input type=\"hidden\" name=\"t\" value=\"" + html_escape(t) +
                "\"><label>E-mail<input name=\"email\" type=\"email\" required value=\"" + html_escape(u->email) +
                "\"></label><button>Verify my e-mail</button></form>");
  return json();
}

Result email_submit(Ctx& c) {
  c.replied = true;
  std::string t = c.form("t").value_or(""), email = trim(c.form("email").value_or(""));
  auto lk = c.node.lock();
  auto user = link_user(c.node.db, t, "email");
  if (!user) {
    send_page(c.res, 400, "Verify your e-mail", kExpired);
    return json();
  }
  // Length above 254, no '@', or any whitespace, angle bracket or double quote rejects the
  // address; for example "a b@c" fails on the space.
  if (email.empty() || email.size() > 254 || email.find('@') == std::string::npos ||
      email.find_first_of(" \t\r\n<>\"") != std::string::npos) {
    send_page(c.res, 400, "Verify your e-mail", "<h1 class=\"err\">That isn't an e-mail address.</h1>");
    return json();
  }
  // The submitted address replaces the stored one, even if the user edited it on the page; the
  // link is deleted only after that.
  c.node.db.q("UPDATE users SET email = ?, email_verified = 1 WHERE id = ?", email, *user).run();
  c.node.db.q("DELETE FROM verify_links WHERE hash = ?", sha256_hex(t)).run();
  send_page(c.res, 200, "E-mail verified",
            "<h1 class=\"ok\">E-mail verified</h1><p>You can close this page and go back to QAV.</p>");
  return json();
}

}  // namespace

void mark_phone_verified(Db& db, int64_t user_id) {
  db.q("UPDATE users SET phone_verified = 1 WHERE id = ?", user_id).run();
  // Rewards are settled after the flag is set, in the caller's transaction if it has one.
  settle_rewards(db, user_id);
}

void register_verify(Router& r) {
  r.get("/verify/status", Auth::required, status);
  r.post("/verify/link", Auth::required, phone_link);
  r.post("/email/link", Auth::required, email_link);
  // These four routes need no session; a valid t token is their only check.
  r.get("/verify/phone", Auth::none, phone_page);
  r.post("/verify/phone", Auth::none, phone_submit);
  r.get("/verify/email", Auth::none, email_page);
  r.post("/verify/email", Auth::none, email_submit);
}

}  // namespace qav
