// Sign-up, login, logout, health, account security, recovery codes and the
// password reset page.
#include "accounts.hpp"
#include "crypto.hpp"
#include "router.hpp"

namespace qav {

namespace {

// Tokens from issue_token expire this many seconds after issue: 30 days, or 2,592,000 seconds.
constexpr int64_t kTokenLifetime = 30 * 24 * 3600;

// Takes 20 random bytes and keeps the low 5 bits of each as an index into the 32-symbol alphabet.
// A dash goes before symbols 4, 8, 12 and 16, giving five groups of four, 24 characters in all.
std::string recovery_alphabet_code() {
  static const char* abc = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32 symbols, no look-alikes
  std::string raw = random_bytes(20), code;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i && i % 4 == 0) code += '-';
    code += abc[static_cast<unsigned char>(raw[i]) & 31];
  }
  return code;
}

// Drops every byte that is not a letter or digit and upper-cases the rest, so "abcd-efgh" and
// "ABCDEFGH" give the same text. Both new_recovery_code and reset_submit hash this form.
std::string normalize_code(std::string_view code) {
  std::string out;
  for (char c : code)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(c));
  return out;
}

// Verifies a password even for unknown users, so the answer's timing does not
// tell which user names exist.
bool check_password(Node& node, std::string_view name, std::string_view pw, int64_t& id) {
  // Hashed once, on first use, and kept for the life of the process; its only job is to give
  // unknown names a real Argon2id string to verify against.
  static const std::string dummy = hash_password("not a real password");
  std::string hash;
  {
    auto lk = node.lock();
    auto s = node.db.q("SELECT id, pw_hash FROM users WHERE username = ?", name);
    if (s.step()) {
      id = s.i(0);
      hash = s.s(1);
    }
  }
  // An empty hash means no row matched the name; in that case id keeps whatever value the caller
  // passed in.
  if (hash.empty()) {
    verify_password(dummy, pw);
    return false;
  }
  return verify_password(hash, pw);
}

// Every field is validated before the database is touched. Email is optional, but when given it
// must be at most 254 bytes, contain '@' and have no whitespace, angle brackets or double quotes.
Result do_register(Ctx& c) {
  std::string name = trim(c.form("username").value_or(""));
  std::string pw = c.form("password").value_or("");
  std::string email = trim(c.form("email").value_or(""));
  if (auto p = username_problem(name)) return invalid("username", *p);
  if (auto p = password_problem(pw)) return invalid("password", *p);
  if (!email.empty() && (email.size() > 254 || email.find('@') == std::string::npos ||
                         email.find_first_of(" \t\r\n<>\"") != std::string::npos))
    return invalid("email", "value is not a valid email address");
  std::string hash = hash_password(pw);  // slow: outside the lock
  auto lk = c.node.lock();
  // The name check and the inserts below run under the same lock, so no other locked request can
  // take the name between them.
  if (find_user(c.node.db, name)) return fail(409, "That username is taken.");
  // The user, the first token and the recovery code are written in one transaction; if any insert
  // throws, the Tx destructor rolls all of it back.
  Tx tx(c.node.db);
  int64_t id = create_user(c.node.db, name, hash, email);
  std::string token = issue_token(c.node.db, id);
  std::string code = new_recovery_code(c.node.db, id);
  tx.commit();
  // This is the only place the recovery code is returned in plain text; the database keeps only
  // its SHA-256.
  return json{{"user", name}, {"token", token}, {"recovery_code", code}};
}

// Each successful login issues a new token, and earlier tokens stay valid.
Result do_login(Ctx& c) {
  std::string name = trim(c.form("username").value_or(""));
  std::string pw = c.form("password").value_or("");
  if (name.empty()) return invalid("username", "field required");
  if (pw.empty()) return invalid("password", "field required");
  int64_t id = 0;
  // check_password takes and releases the lock on its own, so the lock here is taken only once the
  // password is known to be right.
  if (!check_password(c.node, name, pw, id)) return fail(401, "Invalid credentials.");
  auto lk = c.node.lock();
  // The reply carries the name as stored. The username column compares without case, so typing
  // "ALICE" finds alice and the reply says "alice".
  auto u = load_user(c.node.db, id);
  return json{{"user", u->name}, {"token", issue_token(c.node.db, id)}};
}

// arg(1) is the 16-hex-digit token id captured by the route. The user_id condition limits deletion
// to the caller's own logins, so another user's token id gets the same 404 as an unknown one.
Result do_logout(Ctx& c) {
  auto lk = c.node.lock();
  c.node.db.q("DELETE FROM tokens WHERE id = ? AND user_id = ?", c.arg(1), c.me().id).run();
  // changes() reports the connection's latest statement, so it is read under the same lock, right
  // after the DELETE.
  if (c.node.db.changes() == 0) return fail(404, "No such login.");
  return json{{"revoked", c.arg(1)}};
}

// The test recovery_hash != '' yields 1 or 0, so the reply says whether a code exists without
// revealing it.
Result security(Ctx& c) {
  auto lk = c.node.lock();
  auto s = c.node.db.q("SELECT recovery_hash != '', email, email_verified, phone_verified FROM users WHERE id = ?",
                       c.me().id);
  s.step();
  return json{{"recovery_code", s.i(0) != 0}, {"email", s.s(1)}, {"email_verified", s.i(2) != 0},
              {"phone_verified", s.i(3) != 0}};
}

// The account password is required again here. The new hash overwrites the old one, so the
// previous code stops working.
Result recovery_code(Ctx& c) {
  if (!password_matches(c.node, c.me().id, c.form("password").value_or(""))) return fail(401, "Invalid credentials.");
  auto lk = c.node.lock();
  return json{{"recovery_code", new_recovery_code(c.node.db, c.me().id)}};
}

// reset_page sends this form as it is; each error reply of reset_submit puts a message in front of
// it.
const char* kResetForm =
    "<h1>Reset your password</h1><p class=\"muted\">Enter your user name, the recovery code you wrote "
    "down, and a new password.</p><form method=\"post\" action=\"/reset\">"
    "<label>User name<input name=\"username\" autocomplete=\"username\" required></label>"
    "<label>Recovery code<input name=\"recovery_code\" required></label>"
    "<label>New password (8 or more characters)<input name=\"password\" type=\"password\" "
    "autocomplete=\"new-password\" minlength=\"8\" required></label><button>Reset password</button></form>";

// The answer is an HTML page rather than JSON. send_page writes it here, and c.replied is set
// along with it.
Result reset_page(Ctx& c) {
  send_page(c.res, 200, "Reset your password", kResetForm);
  c.replied = true;
  return json();
}

// c.replied is set first because every path below, error or success, sends its own HTML page.
Result reset_submit(Ctx& c) {
  c.replied = true;
  std::string name = trim(c.form("username").value_or(""));
  std::string code = normalize_code(c.form("recovery_code").value_or(""));
  std::string pw = c.form("password").value_or("");
  // The new password is checked and hashed before the lock is taken, so a bad password costs no
  // database work.
  if (auto p = password_problem(pw)) {
    send_page(c.res, 400, "Reset your password", "<p class=\"err\">" + html_escape(*p) + "</p>" + kResetForm);
    return json();
  }
  std::string hash = hash_password(pw);
  auto lk = c.node.lock();
  auto s = c.node.db.q("SELECT id, recovery_hash FROM users WHERE username = ?", name);
  // An unknown name, an account with no recovery code and a wrong code all get the same message.
  // equal_ct compares the two hex hashes.
  if (!s.step() || s.s(1).empty() || !equal_ct(s.s(1), sha256_hex(code))) {
    send_page(c.res, 400, "Reset your password",
              "<p class=\"err\">That user name and recovery code don't match.</p>" + std::string(kResetForm));
    return json();
  }
  int64_t id = s.i(0);
  // The new password, the removal of every token (which ends all logins) and a fresh recovery code
  // commit together. The used code's hash is replaced, so that code cannot work a second time.
  Tx tx(c.node.db);
  c.node.db.q("UPDATE users SET pw_hash = ? WHERE id = ?", hash, id).run();
  c.node.db.q("DELETE FROM tokens WHERE user_id = ?", id).run();
  std::string fresh = new_recovery_code(c.node.db, id);
  tx.commit();
  send_page(c.res, 200, "Password reset",
            "<h1 class=\"ok\">Password reset</h1><p>Log in to QAV with your new password. Your old recovery "
            "code is used up; here is the new one. Write it down:</p><p><code>" +
                html_escape(fresh) + "</code></p>");
  return json();
}

}  // namespace

// Lengths count bytes. For example, "ab" fails on length, "a b" fails on the space, and "me" is
// refused as reserved.
std::optional<std::string> username_problem(std::string_view name) {
  if (name.size() < 3 || name.size() > 32) return "must be 3 to 32 characters";
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
      return "may contain only letters, digits, '_', '.' and '-'";
  if (name == "me") return "is reserved";
  return std::nullopt;
}

// Both limits count bytes, not characters: eight two-byte UTF-8 characters make 16 bytes and pass.
std::optional<std::string> password_problem(std::string_view pw) {
  if (pw.size() < 8) return "must be at least 8 characters";
  if (pw.size() > 1024) return "must be at most 1024 characters";
  return std::nullopt;
}

// The id comes from last_id, so it reflects this INSERT only if no other insert runs on the
// connection in between.
int64_t create_user(Db& db, const std::string& name, const std::string& pw_hash, const std::string& email) {
  db.q("INSERT INTO users (username, pw_hash, email, created_at) VALUES (?, ?, ?, ?)", name, pw_hash, email, now())
      .run();
  return db.last_id();
}

// Only the token's SHA-256 is stored, plus token_id's 16-digit prefix, which the logout route
// matches. The token itself is handed back to the caller only once, here.
std::string issue_token(Db& db, int64_t user_id) {
  std::string token = random_token();
  db.q("INSERT INTO tokens (hash, id, user_id, expires_at) VALUES (?, ?, ?, ?)", sha256_hex(token), token_id(token),
       user_id, now() + kTokenLifetime)
      .run();
  return token;
}

// Both an empty password and an unknown id return false; an empty stored hash makes
// verify_password fail.
bool password_matches(Node& node, int64_t user_id, std::string_view pw) {
  std::string hash;
  {
    auto lk = node.lock();
    auto s = node.db.q("SELECT pw_hash FROM users WHERE id = ?", user_id);
    if (s.step()) hash = s.s(0);
  }
  return !pw.empty() && verify_password(hash, pw);
}

// Only the hash of the normalized code is stored, so the dashes shown to the user can be left out
// when the code is typed back.
std::string new_recovery_code(Db& db, int64_t user_id) {
  std::string code = recovery_alphabet_code();
  // The code carries 100 random bits, so a plain SHA-256 is enough to keep it
  // unreadable at rest.
  db.q("UPDATE users SET recovery_hash = ? WHERE id = ?", sha256_hex(normalize_code(code)), user_id).run();
  return code;
}

// /health needs no login and reports, from the node options, whether posting requires a verified
// phone and whether the scanner is on. The logout route accepts exactly 16 lowercase hex digits,
// the form token_id produces.
void register_auth(Router& r) {
  r.get("/health", Auth::none, [](Ctx& c) -> Result {
    return json{{"status", "ok"},
                {"node", "qav-testnode"},
                {"phone_required_to_post", c.node.opt.phone_required},
                {"virus_scanner", !c.node.opt.no_scanner}};
  });
  r.post("/auth/register", Auth::none, do_register);
  r.post("/auth/login", Auth::none, do_login);
  r.del(R"(/auth/tokens/([0-9a-f]{16}))", Auth::required, do_logout);
  r.get("/account/security", Auth::required, security);
  r.post("/account/recovery-code", Auth::required, recovery_code);
  r.get("/reset", Auth::none, reset_page);
  r.post("/reset", Auth::none, reset_submit);
}

}  // namespace qav
