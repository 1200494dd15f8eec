// Wallet backups: the user's wallets sealed under a backup passphrase, and
// opening such a backup to take the wallets over on this node.
#include "accounts.hpp"
#include "crypto.hpp"
#include "router.hpp"

namespace qav {

namespace {

// export_backup writes this tag, and parse_backup rejects any file without it.
constexpr const char* kFormat = "qav-wallet-backup";
// 1 MiB, or 1,048,576 bytes: the largest backup text import_backup accepts.
constexpr size_t kMaxBackup = 1u << 20;

// A wallet's spending key: derived from the node's secret, so the backup
// proves ownership without the node storing keys in the clear.
std::string wallet_key(const Node& node, const std::string& id) { return hmac_hex(node.secret, "wallet|" + id); }

// The account password is checked first. The passphrase needs 12 characters as counted by
// utf8_len, so 12 accented letters pass although they take 24 bytes. Wallets are listed oldest
// first, each with its HMAC key. The JSON is then sealed and returned along with the salt, nonce
// and limits needed to open it.
Result export_backup(Ctx& c) {
  std::string pass = c.form("backup_passphrase").value_or("");
  if (!password_matches(c.node, c.me().id, c.form("password").value_or(""))) return fail(401, "Invalid credentials.");
  if (utf8_len(pass) < 12) return invalid("backup_passphrase", "must be at least 12 characters");
  json wallets = json::array();
  {
    auto lk = c.node.lock();
    auto s = c.node.db.q("SELECT id, name FROM wallets WHERE owner_id = ? ORDER BY created_at, rowid", c.me().id);
    while (s.step()) wallets.push_back({{"id", s.s(0)}, {"name", s.s(1)}, {"key", wallet_key(c.node, s.s(0))}});
  }
  if (wallets.empty()) return fail(400, "You have no wallets to back up.");
  json plain = {{"user", c.me().name}, {"wallets", wallets}};
  Sealed box = seal(plain.dump(), pass);
  return json{{"format", kFormat},       {"version", 1},         {"kdf", "argon2id"},
              {"opslimit", box.ops},     {"memlimit", box.mem},  {"salt", box.salt},
              {"nonce", box.nonce},      {"cipher", "xchacha20poly1305"}, {"sealed", box.box},
              {"wallet_count", wallets.size()}, {"created_at", iso_time(now())}};
}

// Returns nullopt for text that is not JSON, a missing or wrong format tag, a salt, nonce or
// sealed that is not a string, or limits that are not unsigned integers. A negative opslimit is
// therefore refused here rather than wrapping around.
std::optional<Sealed> parse_backup(const std::string& text) {
  json b = json::parse(text, nullptr, false);
  if (!b.is_object() || b.value("format", "") != kFormat) return std::nullopt;
  for (const char* k : {"salt", "nonce", "sealed"})
    if (!b.contains(k) || !b[k].is_string()) return std::nullopt;
  for (const char* k : {"opslimit", "memlimit"})
    if (!b.contains(k) || !b[k].is_number_unsigned()) return std::nullopt;
  return Sealed{b["salt"], b["nonce"], b["sealed"], b["opslimit"].get<unsigned long long>(), b["memlimit"].get<size_t>()};
}

// Every wallet is checked before any is changed: its id must exist on this node and its key must
// match this node's HMAC. One bad entry rejects the whole file; only then does one transaction
// move all the wallets to the caller. An empty wallets array imports nothing.
Result import_backup(Ctx& c) {
  std::string pass = c.form("backup_passphrase").value_or("");
  std::string text = c.form("backup").value_or("");
  if (pass.empty()) return invalid("backup_passphrase", "field required");
  if (text.empty() || text.size() > kMaxBackup) return invalid("backup", "must be a backup file's text");
  auto sealed = parse_backup(text);
  if (!sealed) return fail(400, "That file isn't a QAV wallet backup.");
  auto plain = open_sealed(*sealed, pass);
  if (!plain) return fail(400, "Wrong backup passphrase, or the backup file is damaged.");
  json content = json::parse(*plain, nullptr, false);
  if (!content.is_object() || !content.contains("wallets") || !content["wallets"].is_array())
    return fail(400, "That file isn't a QAV wallet backup.");
  std::vector<std::string> ids;
  auto lk = c.node.lock();
  // A missing id reads as "", which matches no wallet and so fails the lookup.
  for (const auto& w : content["wallets"]) {
    std::string id = w.value("id", ""), key = w.value("key", "");
    if (!c.node.db.scalar("SELECT 1 FROM wallets WHERE id = ?", id))
      return fail(400, "Wallet " + id + " from this backup isn't on this node.");
    if (!equal_ct(key, wallet_key(c.node, id))) return fail(400, "This backup doesn't match the wallets on this node.");
    ids.push_back(id);
  }
  Tx tx(c.node.db);
  for (const auto& id : ids) c.node.db.q("UPDATE wallets SET owner_id = ? WHERE id = ?", c.me().id, id).run();
  tx.commit();
  return json{{"imported", ids}};
}

}  // namespace

// Both routes require a login.
void register_backup(Router& r) {
  r.post("/wallets/export", Auth::required, export_backup);
  r.post("/wallets/import", Auth::required, import_backup);
}

}  // namespace qav
