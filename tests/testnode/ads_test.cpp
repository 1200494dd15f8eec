/*
 * Walks one ad campaign through creation, one paid view and cancellation. The node is started with
 * --test-hooks so the test can mark both users verified through /_test/verify. Wallet balances are
 * read in cents, while campaign amounts and prices come back in currency units, so the checks
 * convert between the two. The split helper cuts apart the view token that the feed attaches to a
 * sponsored entry.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qav::test {
namespace {

// Cuts s at every sep and keeps empty pieces, so "a||b" gives "a", "" and "b". A trailing
// separator adds an empty last piece, and an empty string gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0, at;
  while ((at = s.find(sep, start)) != std::string::npos) {
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  out.push_back(s.substr(start));
  return out;
}

TEST(Ads, ACampaignIsPaidPerViewAndRefundedWhenStopped) {
  Node node({"--test-hooks"});
  std::string a = node.signup("sara"), b = node.signup("tom");
  for (const char* u : {"sara", "tom"}) node.post_json("/_test/verify", {{"username", u}});
  std::string wa = node.post("/wallets/create", {}, a).body["id"];
  std::string wb = node.post("/wallets/create", {}, b).body["id"];
  std::string promoted = node.post_text(a, "buy my thing")["id"];
  std::string host = node.post_text(b, "an ordinary post")["id"];

  Reply market = node.get("/ads/market");
  for (const char* k : {"price_per_1000_views", "floor_per_1000_views", "min_budget", "active_ads", "creator_share"})
    EXPECT_TRUE(market.body.contains(k)) << k;
  double price = market.body["price_per_1000_views"];
  EXPECT_GT(price, 0);

  // The host seed belongs to tom, not sara, so sara promoting it answers 403.
  EXPECT_EQ(node.post("/ads/campaigns", {{"seed_id", host}, {"wallet_id", wa}, {"budget", "50"}, {"max_cpm", "20"}, {"days", "7"}}, a).status, 403);
  // A budget of 1 is refused, and the error names the budget field.
  EXPECT_EQ(node.post("/ads/campaigns", {{"seed_id", promoted}, {"wallet_id", wa}, {"budget", "1"}, {"max_cpm", "20"}, {"days", "7"}}, a).detail(), "budget");
  // A budget of 5000, well above the 110.00 the wallet holds, is refused with 400.
  EXPECT_EQ(node.post("/ads/campaigns", {{"seed_id", promoted}, {"wallet_id", wa}, {"budget", "5000"}, {"max_cpm", "20"}, {"days", "7"}}, a).status, 400);
  Reply created = node.post("/ads/campaigns",
                            {{"seed_id", promoted}, {"wallet_id", wa}, {"budget", "50"}, {"max_cpm", "20"}, {"days", "7"}}, a);
  ASSERT_EQ(created.status, 200) << created.raw;
  // 100.00 granted plus a 10.00 bonus, less the 50.00 budget held in escrow, leaves 6000 cents.
  EXPECT_EQ(node.get("/wallets/" + wa).body["balance_cents"], 100'00 + 10'00 - 50'00);  // grant, bonus, escrow

  // The public feed carries the sponsored entry after a post of someone else.
  json feed = node.get("/feed", b).body["items"];
  json ad;
  for (const auto& s : feed)
    if (s.contains("ad")) ad = s;
  ASSERT_FALSE(ad.is_null());
  EXPECT_EQ(ad["id"], promoted);
  EXPECT_FALSE(ad["ad"]["label"].get<std::string>().empty());
  std::string token = ad["ad"]["token"];
  // The view token's third '|'-separated piece is the id of the post that the ad follows in the
  // feed.
  EXPECT_EQ(split(token, '|').at(2), host);

  // tom's view counts once; the same token again counts nothing, and an altered token is refused
  // with 422.
  EXPECT_EQ(node.post("/ads/view", {{"token", token}}, b).body["counted"], true);
  EXPECT_EQ(node.post("/ads/view", {{"token", token}}, b).body["counted"], false);  // once per token
  EXPECT_EQ(node.post("/ads/view", {{"token", token + "x"}}, b).status, 422);
  json mine = node.get("/ads/campaigns", a).body;
  ASSERT_EQ(mine["campaigns"].size(), 1u);
  json c = mine["campaigns"][0];
  EXPECT_EQ(c["views"], 1);
  EXPECT_EQ(c["status"], "active");
  EXPECT_EQ(c["seed_id"], promoted);
  // One view costs the market price (raised by this running ad) per 1,000.
  price = mine["market"]["price_per_1000_views"];
  // The cost is the price per 1,000 read after the view, divided by 1,000.
  EXPECT_NEAR(c["spent"].get<double>(), price / 1000, 1e-9);
  EXPECT_TRUE(c["refund"].is_null());
  for (const char* k : {"id", "ends_at", "ended_at", "budget", "avg_cpm", "paid_to_creators", "max_cpm"})
    EXPECT_TRUE(c.contains(k)) << k;
  EXPECT_EQ(mine["market"]["active_ads"], 1);

  Reply cancel = node.post("/ads/campaigns/" + c["id"].get<std::string>() + "/cancel", {}, a);
  ASSERT_EQ(cancel.status, 200);
  // A partly spent cent counts as spent.
  long long spent_cents = static_cast<long long>(std::ceil(price / 1000 * 100 - 1e-9));
  EXPECT_NEAR(cancel.body["refund"].get<double>(), (50'00 - spent_cents) / 100.0, 1e-9);
  EXPECT_EQ(node.get("/wallets/" + wa).body["balance_cents"], 100'00 + 10'00 - spent_cents);
  EXPECT_EQ(node.get("/ads/campaigns", a).body["campaigns"][0]["status"], "cancelled");
  // A cancelled campaign cannot be cancelled again, and another user gets 404 for it.
  EXPECT_EQ(node.post("/ads/campaigns/" + c["id"].get<std::string>() + "/cancel", {}, a).status, 400);
  EXPECT_EQ(node.post("/ads/campaigns/" + c["id"].get<std::string>() + "/cancel", {}, b).status, 404);
  (void)wb;
}

}  // namespace
}  // namespace qav::test
