/*
 * Checks the node's answers to browser-style requests: which Origin values get CORS headers, JSON
 * errors for unknown paths and oversized form bodies, and a --demo feed holding every content
 * kind. Preflights use a bare httplib client from node.client(). The oversized request goes
 * through raw_exchange, so no body has to be sent.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <set>

namespace qav::test {
namespace {

TEST(Browser, LoopbackOriginsMayCallTheNode) {
  Node node;
  struct Case {
    const char* origin;
    bool allowed;
  } cases[] = {
      {"http://localhost:5173", true},   {"http://127.0.0.1:8100", true}, {"https://localhost", true},
      {"http://[::1]:3000", true},       {"http://127.0.0.1.evil.test", false},
      {"http://localhost.evil.test", false}, {"https://example.com", false}, {"null", false},
  };
  auto c = node.client();
  for (const auto& k : cases) {
    auto pre = c.Options("/seeds/upload", {{"Origin", k.origin}, {"Access-Control-Request-Method", "POST"},
                                           {"Access-Control-Request-Headers", "authorization"}});
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    // A refused origin gets no Allow-Origin header, which reads back as an empty string.
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), k.allowed ? k.origin : "") << k.origin;
    if (k.allowed) EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    // Errors carry the headers too, so a page can read the detail.
    Reply err = node.get("/users/me", "", {{"Origin", k.origin}});
    EXPECT_EQ(err.status, 401);
    EXPECT_EQ(err.header("Access-Control-Allow-Origin"), k.allowed ? k.origin : "") << k.origin;
  }
}

TEST(Browser, UnknownPathsAndBigFormsAnswerJsonErrors) {
  Node node;
  Reply missing = node.get("/no/such/thing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.detail(), "Not Found");
  // A form body is read whole, so a large one is refused before it is read.
  std::string big = raw_exchange(node.port(), "POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                              "application/x-www-form-urlencoded\r\nContent-Length: 3145728\r\n\r\n");
  // The head declares 3 MiB (3 × 1024 × 1024 bytes) but no body follows, so the 413 must come from
  // the head alone. rfind at position 0 checks that the reply begins with that status line.
  EXPECT_EQ(big.rfind("HTTP/1.1 413", 0), 0u) << big;
  // The node goes on serving after the refusal.
  EXPECT_EQ(node.get("/health").status, 200);
}

TEST(Browser, DemoContentCoversEveryKind) {
  Node node({"--demo"});
  json items = node.get("/feed").body["items"];
  std::set<std::string> kinds;
  bool exclusive_video = false, sponsored = false, download = false;
  for (const auto& s : items) {
    kinds.insert(s["content_type"]);
    exclusive_video |= s["exclusive"].get<bool>() && s.contains("teaser");
    sponsored |= s.contains("ad");
    download |= s.contains("download");
    // Every linked full file and teaser must be fetchable; the full links of sponsored entries are
    // skipped.
    if (s.contains("full") && !s.contains("ad")) EXPECT_EQ(node.get(s["full"]).status, 200) << s["full"];
    if (s.contains("teaser")) EXPECT_EQ(node.get(s["teaser"]).status, 200);
  }
  for (const char* k : {"text", "image", "video", "audio", "3d", "application/zip"}) EXPECT_TRUE(kinds.count(k)) << k;
  EXPECT_TRUE(exclusive_video);
  EXPECT_TRUE(sponsored);
  EXPECT_TRUE(download);
  std::string token = node.post("/auth/login", {{"username", "carol"}, {"password", "qav-demo-password"}}).body["token"];
  // carol's following feed holds exactly one item fewer than the public feed.
  EXPECT_EQ(node.get("/feed/following", token).body["items"].size(), items.size() - 1);
  Reply alice = node.post("/auth/login", {{"username", "alice"}, {"password", "qav-demo-password"}});
  json wallets = node.get("/verify/status", alice.body["token"]).body["wallets"];
  ASSERT_EQ(wallets.size(), 1u);
  // alice's one wallet shows more than three transactions, and she owns one campaign.
  EXPECT_GT(node.get("/transactions/history?wallet_id=" + wallets[0].get<std::string>()).body["transactions"].size(), 3u);
  EXPECT_EQ(node.get("/ads/campaigns", alice.body["token"]).body["campaigns"].size(), 1u);
}

}  // namespace
}  // namespace qav::test
