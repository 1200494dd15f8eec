/*
 * Keeps coin balances as integer cents in the wallets table and writes one transactions row for
 * each movement. record_tx adjusts both balances, then inserts the row with a SHA-256 hash over
 * the parties, the amount, the time and a fresh random_hex(16) value, so two equal transfers in
 * the same second still get different hashes. tx_json reads such a row back as JSON.
 * settle_rewards uses record_tx to pay the welcome grant and the first-post bonus from the
 * treasury into the user's first wallet.
 */
#include "ledger.hpp"

#include "crypto.hpp"
#include "node.hpp"

namespace qav {

std::string new_wallet_id() { return "QAV" + random_hex(16); }

std::optional<std::string> first_wallet(Db& db, int64_t user_id) {
  // The oldest wallet counts as the first; rowid breaks the tie between wallets with the same
  // created_at.
  auto s = db.q("SELECT id FROM wallets WHERE owner_id = ? ORDER BY created_at, rowid LIMIT 1", user_id);
  if (!s.step()) return std::nullopt;
  return s.s(0);
}

std::optional<long long> balance_of(Db& db, std::string_view wallet) {
  return db.scalar("SELECT balance_cents FROM wallets WHERE id = ?", wallet);
}

TxRow record_tx(Db& db, std::string_view sender, std::string_view recipient, long long cents,
                std::string_view reason, std::string_view type) {
  int64_t t = now();
  // No funds check happens here: the sender is debited whatever its balance, so the caller must
  // compare balance_of against cents first.
  db.q("UPDATE wallets SET balance_cents = balance_cents - ? WHERE id = ?", cents, sender).run();
  db.q("UPDATE wallets SET balance_cents = balance_cents + ? WHERE id = ?", cents, recipient).run();
  std::string hash = sha256_hex(std::string(sender) + '|' + std::string(recipient) + '|' + std::to_string(cents) +
                                '|' + std::to_string(t) + '|' + random_hex(16));
  db.q("INSERT INTO transactions (tx_hash, sender, recipient, amount_cents, reason, tx_type, timestamp) "
       "VALUES (?, ?, ?, ?, ?, ?, ?)",
       hash, sender, recipient, cents, reason, type, t)
      .run();
  // last_id() is read right after the INSERT, so it is the new transaction's id, the one tx_json
  // takes.
  return TxRow{db.last_id(), hash};
}

json tx_json(Db& db, int64_t id) {
  auto s = db.q("SELECT id, tx_hash, sender, recipient, amount_cents, reason, tx_type, timestamp "
                "FROM transactions WHERE id = ?",
                id);
  if (!s.step()) return nullptr;
  // The id goes out as a string, and the amount twice: as coins() and as raw cents.
  return {{"id", std::to_string(s.i(0))}, {"tx_hash", s.s(1)},  {"sender", s.s(2)},
          {"recipient", s.s(3)},          {"amount", coins(s.i(4))}, {"amount_cents", s.i(4)},
          {"reason", s.s(5)},             {"tx_type", s.s(6)},  {"timestamp", iso_time(s.i(7))}};
}

Paid settle_rewards(Db& db, int64_t user_id) {
  Paid paid;
  auto s = db.q("SELECT phone_verified, grant_cents, bonus_state FROM users WHERE id = ?", user_id);
  // Nothing is paid until phone_verified is non-zero, nor without a wallet; a later call settles
  // whatever was skipped.
  if (!s.step() || s.i(0) == 0) return paid;
  auto wallet = first_wallet(db, user_id);
  if (!wallet) return paid;
  // A grant_cents of zero marks the grant as unpaid. Setting it right after paying keeps a second
  // call from paying again.
  if (s.i(1) == 0) {
    record_tx(db, kTreasury, *wallet, kWelcomeGrantCents, "Welcome grant", "GRANT");
    db.q("UPDATE users SET grant_cents = ? WHERE id = ?", kWelcomeGrantCents, user_id).run();
    paid.grant = kWelcomeGrantCents;
  }
  // A bonus_state of 1 means a pending bonus; paying moves it to 2, so the bonus is paid only
  // once.
  if (s.i(2) == 1) {
    record_tx(db, kTreasury, *wallet, kFirstPostBonusCents, "First post bonus", "BONUS");
    db.q("UPDATE users SET bonus_state = 2, bonus_cents = ? WHERE id = ?", kFirstPostBonusCents, user_id).run();
    paid.bonus = kFirstPostBonusCents;
  }
  return paid;
}

}  // namespace qav
