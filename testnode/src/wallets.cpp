// Wallets, transfers and history; plus /podt/stats, the creators' earnings.
#include "ledger.hpp"
#include "node.hpp"
#include "router.hpp"

namespace qav {

namespace {

// Checked under the node lock before the insert, so the count cannot grow past 20 between check
// and insert.
constexpr int kMaxWallets = 20;

json wallet_json(const std::string& id, const std::string& name, long long cents) {
  return {{"id", id}, {"name", name}, {"balance", coins(cents)}, {"balance_cents", cents}};
}

// An empty or missing name becomes "Default Wallet". The insert and settle_rewards share one
// transaction, and what settle_rewards paid (grant plus bonus) is reported as qav_balance. The
// balance is read after the commit.
Result create_wallet(Ctx& c) {
  std::string name = trim(c.form("name").value_or(""));
  if (name.empty()) name = "Default Wallet";
  if (!valid_utf8(name) || utf8_len(name) > 64) return invalid("name", "must be at most 64 characters");
  auto lk = c.node.lock();
  Db& db = c.node.db;
  if (*db.scalar("SELECT COUNT(*) FROM wallets WHERE owner_id = ?", c.me().id) >= kMaxWallets)
    return fail(400, "You have reached the limit of " + std::to_string(kMaxWallets) + " wallets.");
  Tx tx(db);
  std::string id = new_wallet_id();
  db.q("INSERT INTO wallets (id, owner_id, name, created_at) VALUES (?, ?, ?, ?)", id, c.me().id, name, now()).run();
  Paid paid = settle_rewards(db, c.me().id);
  tx.commit();
  long long balance = *balance_of(db, id);
  json j = wallet_json(id, name, balance);
  j["qav_balance"] = coins(paid.grant + paid.bonus);
  return j;
}

Result get_wallet(Ctx& c) {
  auto lk = c.node.lock();
  auto s = c.node.db.q("SELECT id, name, balance_cents FROM wallets WHERE id = ?", c.arg(1));
  if (!s.step()) return fail(404, "Wallet not found.");
  return wallet_json(s.s(0), s.s(1), s.i(2));
}

Result history(Ctx& c) {
  // wallet_id is read from the form values; a missing or empty one is reported as a query field.
  std::string wallet = c.form("wallet_id").value_or("");
  if (wallet.empty()) return invalid("wallet_id", "field required", "query");
  auto lk = c.node.lock();
  Db& db = c.node.db;
  if (!db.scalar("SELECT 1 FROM wallets WHERE id = ?", wallet)) return fail(404, "Wallet not found.");
  // ?1 is bound once and used for both sides, so transfers in and out are listed: up to 200,
  // newest id first.
  auto s = db.q("SELECT id FROM transactions WHERE sender = ?1 OR recipient = ?1 ORDER BY id DESC LIMIT 200", wallet);
  json list = json::array();
  while (s.step()) list.push_back(tx_json(db, s.i(0)));
  return json{{"transactions", list}};
}

// The body is JSON: {sender, recipient, amount (coins), reason}.
Result transfer(Ctx& c) {
  // With no callback and exceptions turned off, bad JSON yields a discarded value, which is_object
  // rejects.
  json body = json::parse(c.req.body, nullptr, false);
  if (!body.is_object()) return invalid("body", "must be a JSON object", "body");
  auto text = [&](const char* k) -> std::optional<std::string> {
    if (!body.contains(k) || !body[k].is_string()) return std::nullopt;
    return trim(body[k].get<std::string>());
  };
  auto sender = text("sender"), recipient = text("recipient");
  if (!sender || sender->empty()) return invalid("sender", "field required");
  if (!recipient || recipient->empty()) return invalid("recipient", "field required");
  if (!body.contains("amount") || !body["amount"].is_number()) return invalid("amount", "must be a number");
  std::string reason = body.contains("reason") && body["reason"].is_string() ? trim(body["reason"].get<std::string>()) : "";
  if (!valid_utf8(reason) || utf8_len(reason) > 200) return invalid("reason", "must be at most 200 characters");
  // An amount that to_cents gives no value for, or that comes to zero or fewer cents (such as -5),
  // is rejected.
  auto cents = to_cents(body["amount"].get<double>());
  if (!cents || *cents <= 0) return invalid("amount", "must be at least 0.01");
  auto lk = c.node.lock();
  Db& db = c.node.db;
  // The checks run in order: unknown sender (404), sender not owned by the caller (403), unknown
  // recipient (404), then same wallet (400).
  auto owner = db.scalar("SELECT owner_id FROM wallets WHERE id = ?", *sender);
  if (!owner) return fail(404, "Sender wallet not found.");
  if (*owner != c.me().id) return fail(403, "That wallet isn't yours.");
  if (!db.scalar("SELECT 1 FROM wallets WHERE id = ?", *recipient)) return fail(404, "Recipient wallet not found.");
  if (*sender == *recipient) return fail(400, "Sender and recipient are the same wallet.");
  Tx tx(db);
  // The balance check and record_tx run under the node lock and inside one transaction.
  if (*balance_of(db, *sender) < *cents) return fail(400, "Insufficient funds.");
  TxRow row = record_tx(db, *sender, *recipient, *cents, reason, "TRANSFER");
  tx.commit();
  json j = tx_json(db, row.id);
  return j;
}

Result podt_stats(Ctx& c) {
  auto lk = c.node.lock();
  Db& db = c.node.db;
  // Only REWARD and AD_SHARE rows count. ORDER BY 4 sorts by the summed cents, and the top 20
  // recipients are kept. The LEFT JOINs keep recipients without a wallet or owner row, whose owner
  // is then null.
  auto s = db.q("SELECT t.recipient, u.username, COUNT(*), SUM(t.amount_cents) FROM transactions t"
                " LEFT JOIN wallets w ON w.id = t.recipient LEFT JOIN users u ON u.id = w.owner_id"
                " WHERE t.tx_type IN ('REWARD', 'AD_SHARE') GROUP BY t.recipient ORDER BY 4 DESC LIMIT 20");
  json top = json::array();
  while (s.step())
    top.push_back({{"wallet", s.s(0)}, {"owner", s.null(1) ? json(nullptr) : json(s.s(1))},
                   {"transfer_count", s.i(2)}, {"total_earned_qav", coins(s.i(3))}});
  // COALESCE turns the SUM of no rows into 0.
  auto t = db.q("SELECT COUNT(*), COALESCE(SUM(amount_cents), 0) FROM transactions WHERE tx_type IN ('REWARD', 'AD_SHARE')");
  t.step();
  return json{{"top_seeders", top}, {"total_transfers", t.i(0)}, {"total_reward_qav", coins(t.i(1))}};
}

}  // namespace

void register_wallets(Router& r) {
  r.post("/wallets/create", Auth::required, create_wallet);
  r.get("/transactions/history", Auth::none, history);
  r.post("/transactions/create", Auth::required, transfer);
  r.get("/podt/stats", Auth::none, podt_stats);
  // Registered last: /wallets/export and /wallets/import are POST routes.
  r.get(R"(/wallets/([^/]{1,128}))", Auth::none, get_wallet);
}

}  // namespace qav
