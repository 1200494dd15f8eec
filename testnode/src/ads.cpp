// The ads market. Prices are coins per 1,000 views; a campaign's spending is
// kept in thousandths of a cent, so that one view's price (a cent per 1,000
// views is a thousandth of a cent per view) is exact.
#include "ads.hpp"

#include "crypto.hpp"
#include "ledger.hpp"

#include <cmath>

namespace qav {

namespace {

// 1,000 cents per 1,000 views, before price_cents adds the per-campaign rise.
constexpr long long kBasePriceCents = 10'00;  // per 1,000 views
constexpr long long kFloorCents = 5'00;
constexpr long long kMinBudgetCents = 10'00;
constexpr int kCreatorSharePercent = 70;
constexpr size_t kMaxAdsPerFeed = 3;

long long active_ads(Db& db) { return *db.scalar("SELECT COUNT(*) FROM campaigns WHERE status = 'active'"); }
// Each running ad raises the price a little: more demand for the same slots.
long long price_cents(Db& db) { return kBasePriceCents + 100 * active_ads(db); }

// With 3 active campaigns the price is 1,000 + 3 × 100 = 1,300 cents per 1,000 views.
json market_json(Db& db) {
  return {{"price_per_1000_views", coins(price_cents(db))}, {"floor_per_1000_views", coins(kFloorCents)},
          {"min_budget", coins(kMinBudgetCents)},           {"active_ads", active_ads(db)},
          {"creator_share", kCreatorSharePercent / 100.0}};
}

// A coin is 100,000 thousandths of a cent (1,000 per cent, 100 cents per coin), so 250,000 gives
// 2.5.
double mc_to_coins(long long mc) { return static_cast<double>(mc) / 100'000.0; }

// This column order fixes the indexes campaign_json reads; owner_id comes last and is selected but
// not returned.
constexpr const char* kCampaignCols =
    "SELECT id, seed_id, status, ends_at, ended_at, views, spent_mc, budget_cents, paid_mc, refund_cents,"
    " max_cpm_cents, wallet_id, created_at, owner_id FROM campaigns ";

// avg_cpm is in coins per 1,000 views: 30,000 spent over 30 views gives 0.3 × 1000 / 30 = 10. It
// is null before the first view, so there is no division by zero.
json campaign_json(const Stmt& s) {
  long long views = s.i(5), spent = s.i(6);
  return {{"id", std::to_string(s.i(0))},
          {"seed_id", s.s(1)},
          {"status", s.s(2)},
          {"ends_at", iso_time(s.i(3))},
          {"ended_at", s.i(4) ? json(iso_time(s.i(4))) : json(nullptr)},
          {"views", views},
          {"spent", mc_to_coins(spent)},
          {"budget", coins(s.i(7))},
          {"avg_cpm", views ? json(mc_to_coins(spent) * 1000.0 / static_cast<double>(views)) : json(nullptr)},
          {"paid_to_creators", mc_to_coins(s.i(8))},
          {"refund", s.null(9) ? json(nullptr) : json(coins(s.i(9)))},
          {"max_cpm", coins(s.i(10))},
          {"wallet_id", s.s(11)},
          {"created_at", iso_time(s.i(12))}};
}

// Stops a campaign and returns what it did not spend. Returns the refund.
long long finish_campaign(Db& db, int64_t id, const char* status) {
  // Only an active campaign is finished; a second call for the same id finds no row and refunds 0.
  auto s = db.q("SELECT budget_cents, spent_mc, wallet_id FROM campaigns WHERE id = ? AND status = 'active'", id);
  if (!s.step()) return 0;
  // Rounds spending up to whole cents: 2,500 thousandths count as 3 cents, so a budget of 1,000
  // cents refunds 997.
  long long spent_cents = (s.i(1) + 999) / 1000;
  long long refund = std::max(0LL, s.i(0) - spent_cents);
  std::string wallet = s.s(2);
  if (refund > 0) record_tx(db, kAdEscrow, wallet, refund, "Ad refund", "AD_REFUND");
  db.q("UPDATE campaigns SET status = ?, ended_at = ?, refund_cents = ? WHERE id = ?", status, now(), refund, id).run();
  return refund;
}

// Shares build up per wallet in thousandths of a cent and are paid in whole cents once at least
// one cent has built up. A total of 1,750 pays 1 cent and keeps 750 for later.
void pay_share(Db& db, const std::string& wallet, long long mc) {
  db.q("INSERT INTO accruals (wallet_id, mc) VALUES (?, ?) ON CONFLICT(wallet_id) DO UPDATE SET mc = mc + excluded.mc",
       wallet, mc).run();
  long long total = *db.scalar("SELECT mc FROM accruals WHERE wallet_id = ?", wallet);
  if (total >= 1000) {
    record_tx(db, kAdEscrow, wallet, total / 1000, "Ad share", "AD_SHARE");
    db.q("UPDATE accruals SET mc = ? WHERE wallet_id = ?", total % 1000, wallet).run();
  }
}

std::string ad_mac(const Node& node, const std::string& body) { return hmac_hex(node.secret, body).substr(0, 32); }

std::optional<double> number(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  std::string t = trim(*v);
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  // strtod on an empty string consumes nothing and leaves end on the terminator, so emptiness has
  // to be rejected on its own. Trailing text, infinity and NaN are refused too.
  if (t.empty() || *end || !std::isfinite(d)) return std::nullopt;
  return d;
}

Result market(Ctx& c) {
  auto lk = c.node.lock();
  // Expired campaigns are ended and refunded before the market is read, so active_ads counts only
  // campaigns still running.
  finish_expired_campaigns(c.node.db);
  return market_json(c.node.db);
}

Result my_campaigns(Ctx& c) {
  auto lk = c.node.lock();
  finish_expired_campaigns(c.node.db);
  auto s = c.node.db.q(std::string(kCampaignCols) + "WHERE owner_id = ? ORDER BY id DESC", c.me().id);
  json list = json::array();
  while (s.step()) list.push_back(campaign_json(s));
  return json{{"campaigns", list}, {"market", market_json(c.node.db)}};
}

Result create_campaign(Ctx& c) {
  std::string seed = trim(c.form("seed_id").value_or("")), wallet = trim(c.form("wallet_id").value_or(""));
  auto budget = number(c.form("budget")), max_cpm = number(c.form("max_cpm")), days = number(c.form("days"));
  if (!budget) return invalid("budget", "must be a number");
  if (!max_cpm) return invalid("max_cpm", "must be a number");
  // days must be a whole number from 1 to 30, so 2.5 is refused.
  if (!days || *days != std::floor(*days) || *days < 1 || *days > 30) return invalid("days", "must be 1 to 30 days");
  auto budget_cents = to_cents(*budget), max_cents = to_cents(*max_cpm);
  if (!budget_cents || *budget_cents < kMinBudgetCents)
    return invalid("budget", "must be at least " + std::to_string(kMinBudgetCents / 100) + " QAV");
  if (!max_cents || *max_cents < kFloorCents)
    return invalid("max_cpm", "must be at least " + std::to_string(kFloorCents / 100) + " QAV per 1,000 views");
  if (c.node.opt.phone_required && !c.me().phone_verified)
    return fail(403, "Verify your phone number to run ads on this node.");
  auto lk = c.node.lock();
  Db& db = c.node.db;
  auto seed_owner = db.scalar("SELECT owner_id FROM seeds WHERE id = ?", seed);
  if (!seed_owner) return fail(404, "Seed not found.");
  if (*seed_owner != c.me().id) return fail(403, "You can only promote your own posts.");
  auto wallet_owner = db.scalar("SELECT owner_id FROM wallets WHERE id = ?", wallet);
  if (!wallet_owner) return fail(404, "Wallet not found.");
  if (*wallet_owner != c.me().id) return fail(403, "That wallet isn't yours.");
  Tx tx(db);
  // The balance check comes before every write, so failing it returns with nothing recorded.
  if (*balance_of(db, wallet) < *budget_cents) return fail(400, "Insufficient funds for this budget.");
  // The whole budget moves to escrow up front; views draw on it, and finish_campaign returns what
  // is left.
  record_tx(db, wallet, kAdEscrow, *budget_cents, "Ad budget", "AD_BUDGET");
  int64_t t = now();
  // ends_at lies days × 86,400 seconds after creation, so 7 days add 604,800.
  db.q("INSERT INTO campaigns (owner_id, seed_id, wallet_id, budget_cents, max_cpm_cents, created_at, ends_at)"
       " VALUES (?, ?, ?, ?, ?, ?, ?)",
       c.me().id, seed, wallet, *budget_cents, *max_cents, t, t + static_cast<int64_t>(*days) * 86400).run();
  int64_t id = db.last_id();
  tx.commit();
  auto s = db.q(std::string(kCampaignCols) + "WHERE id = ?", id);
  s.step();
  return campaign_json(s);
}

Result cancel_campaign(Ctx& c) {
  auto lk = c.node.lock();
  Db& db = c.node.db;
  auto s = db.q("SELECT owner_id, status FROM campaigns WHERE id = ?", c.arg(1));
  // Another user's campaign gets the same 404 as a missing one.
  if (!s.step() || s.i(0) != c.me().id) return fail(404, "Campaign not found.");
  if (s.s(1) != "active") return fail(400, "This ad has already ended.");
  Tx tx(db);
  // c.arg(1) matched \d{1,18} in the route, so stoll cannot overflow.
  long long refund = finish_campaign(db, std::stoll(c.arg(1)), "cancelled");
  tx.commit();
  return json{{"refund", coins(refund)}, {"status", "cancelled"}};
}

struct AdToken {
  int64_t campaign;
  std::string host;
};

std::optional<AdToken> parse_token(const Node& node, const std::string& token) {
  std::vector<std::string> f;
  size_t start = 0;
  // Collects at most six fields, so a token with extra bars yields six and fails the count check.
  while (f.size() < 6) {
    size_t bar = token.find('|', start);
    f.push_back(token.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Requires exactly five fields: ad, a campaign id of 1 to 18 digits, the host seed, the random
  // part, and the MAC over the first four.
  if (f.size() != 5 || f[0] != "ad" || f[1].empty() || f[1].size() > 18 ||
      f[1].find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (!equal_ct(f[4], ad_mac(node, f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3]))) return std::nullopt;
  return AdToken{std::stoll(f[1]), f[2]};
}

Result ad_view(Ctx& c) {
  std::string token = c.form("token").value_or("");
  auto t = parse_token(c.node, token);
  if (!t) return invalid("token", "is not a valid ad token");
  auto lk = c.node.lock();
  Db& db = c.node.db;
  json none = {{"counted", false}};
  auto s = db.q("SELECT owner_id, max_cpm_cents, budget_cents, spent_mc FROM campaigns WHERE id = ? AND status = 'active'",
                t->campaign);
  // A campaign owner's own views are not counted.
  if (!s.step() || s.i(0) == c.me().id) return none;
  // Cents per 1,000 views equal thousandths of a cent per view, so a view priced at 1,300 with a
  // bid of 1,500 costs 1,300.
  long long charge = std::min<long long>(s.i(1), price_cents(db));
  if (s.i(2) * 1000 - s.i(3) < charge) return none;
  Tx tx(db);
  db.q("INSERT OR IGNORE INTO ad_views (token_hash, campaign_id) VALUES (?, ?)", sha256_hex(token), t->campaign).run();
  if (db.changes() == 0) return none;  // each token pays once
  // 70% of the charge, rounded down, so 1,300 gives 910.
  long long share = charge * kCreatorSharePercent / 100;
  auto host_owner = db.scalar("SELECT owner_id FROM seeds WHERE id = ?", t->host);
  // No share is paid when the host seed is gone, belongs to the advertiser, or has an owner with
  // no wallet; the full charge is still spent.
  auto wallet = host_owner && *host_owner != s.i(0) ? first_wallet(db, *host_owner) : std::nullopt;
  if (!wallet) share = 0;
  if (wallet) pay_share(db, *wallet, share);
  db.q("UPDATE campaigns SET views = views + 1, spent_mc = spent_mc + ?, paid_mc = paid_mc + ? WHERE id = ?", charge,
       share, t->campaign).run();
  // Uses the row as read before this view's update. With budget 1,000 cents (1,000,000), 998,000
  // spent and a charge of 1,300, the 700 left cannot pay another view. The campaign then ends, and
  // the rounded-up spending of 1,000 cents leaves a refund of 0.
  if ((s.i(2) * 1000 - s.i(3) - charge) < charge) finish_campaign(db, t->campaign, "ended");
  tx.commit();
  return json{{"counted", true}};
}

}  // namespace

void finish_expired_campaigns(Db& db) {
  auto s = db.q("SELECT id FROM campaigns WHERE status = 'active' AND ends_at <= ?", now());
  std::vector<int64_t> ids;
  while (s.step()) ids.push_back(s.i(0));
  // With nothing expired, no transaction is opened.
  if (ids.empty()) return;
  Tx tx(db);
  for (int64_t id : ids) finish_campaign(db, id, "ended");
  tx.commit();
}

json sponsored_entries(Node& node, const Viewer& v, const json& items) {
  Db& db = node.db;
  finish_expired_campaigns(db);
  long long price = price_cents(db);
  // ?1 is the current price: a campaign shows only if its bid reaches that price and its remaining
  // thousandths of a cent can pay one view at it. Higher bids come first, then older campaigns;
  // posts by owners the viewer blocked are left out.
  auto s = db.q("SELECT c.id, c.seed_id, c.owner_id FROM campaigns c JOIN seeds s ON s.id = c.seed_id"
                " WHERE c.status = 'active' AND c.max_cpm_cents >= ?1 AND c.budget_cents * 1000 - c.spent_mc >= ?1"
                " AND s.owner_id NOT IN (SELECT blocked FROM blocks WHERE blocker = ?2)"
                " ORDER BY c.max_cpm_cents DESC, c.id LIMIT ?3",
                price, v.id, static_cast<int64_t>(kMaxAdsPerFeed));
  json out = json::array();
  // Shared across ads: the first ad takes hosts[1], the next hosts[2], and each index is clamped
  // to the last host available.
  size_t next_host = 1;  // ads follow the 2nd, 3rd, ... eligible posts
  while (s.step()) {
    auto promoted = seed_json(node, s.s(1), v);
    // A promoted post for which seed_json returns nothing is skipped without using up a host
    // index.
    if (!promoted) continue;
    std::vector<std::string> hosts;  // ordinary posts of other creators
    for (const json& it : items)
      if (it["id"] != s.s(1) && it["owner"] != (*promoted)["owner"]) hosts.push_back(it["id"]);
    if (hosts.empty()) continue;
    std::string host = hosts[std::min(next_host++, hosts.size() - 1)];
    // ad_view's parse_token checks the MAC over exactly these four fields.
    std::string body = "ad|" + std::to_string(s.i(0)) + "|" + host + "|" + random_hex(8);
    (*promoted)["ad"] = {{"label", "Sponsored"}, {"token", body + "|" + ad_mac(node, body)}};
    out.push_back(std::move(*promoted));
  }
  return out;
}

void register_ads(Router& r) {
  r.get("/ads/market", Auth::none, market);
  r.get("/ads/campaigns", Auth::required, my_campaigns);
  r.post("/ads/campaigns", Auth::required, create_campaign);
  r.post(R"(/ads/campaigns/(\d{1,18})/cancel)", Auth::required, cancel_campaign);
  r.post("/ads/view", Auth::required, ad_view);
}

}  // namespace qav
