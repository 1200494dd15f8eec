// The coin ledger: balances in integer cents, every movement a transaction
// row. Callers hold the node lock.
#pragma once

#include "db.hpp"
#include "http.hpp"

#include <optional>
#include <string>

namespace qav {

inline constexpr const char* kTreasury = "QAV-TREASURY";
inline constexpr const char* kAdEscrow = "QAV-AD-ESCROW";

std::string new_wallet_id();
std::optional<std::string> first_wallet(Db& db, int64_t user_id);
std::optional<long long> balance_of(Db& db, std::string_view wallet);

struct TxRow {
  int64_t id;
  std::string hash;
};
// Moves cents from sender to recipient; either may be one of the node's own
// accounts above, which have no balance. The caller has checked the funds.
TxRow record_tx(Db& db, std::string_view sender, std::string_view recipient, long long cents,
                std::string_view reason, std::string_view type);
json tx_json(Db& db, int64_t id);

// Pays the welcome grant and a pending first-post bonus once the user has a
// verified phone and a wallet. Returns what was paid now.
struct Paid {
  long long grant = 0, bonus = 0;
};
Paid settle_rewards(Db& db, int64_t user_id);

}  // namespace qav
