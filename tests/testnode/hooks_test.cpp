/*
 * Checks the test-only /_test endpoints, which exist only when the node is started with
 * --test-hooks: injected failures, request counters, token expiry, forced verification and added
 * latency.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

namespace qav::test {
namespace {

TEST(Hooks, NextUploadsFailThenSucceed) {
  Node node({"--test-hooks"});
  std::string t = node.signup("uma");
  // The next two uploads answer 503 and the third goes through; the counter records all three
  // attempts.
  ASSERT_EQ(node.post_json("/_test/fail", {{"path", "/seeds/upload"}, {"status", 503}, {"count", 2}}).status, 200);
  EXPECT_EQ(node.upload(upload_form("post.txt", "one"), t).status, 503);
  EXPECT_EQ(node.upload(upload_form("post.txt", "two"), t).status, 503);
  EXPECT_EQ(node.upload(upload_form("post.txt", "three"), t).status, 200);
  json counters = node.get("/_test/counters").body;
  EXPECT_EQ(counters["requests"]["POST /seeds/upload"], 3);

  node.post_json("/_test/fail", {{"path", "/feed"}, {"status", 500}, {"count", 5}, {"detail", "boom"}});
  EXPECT_EQ(node.get("/feed").detail(), "boom");
  // Reset clears pending failures and the counters, so the /feed call after it is the only request
  // counted.
  node.post_json("/_test/reset", json::object());
  EXPECT_EQ(node.get("/feed").status, 200);
  EXPECT_EQ(node.get("/_test/counters").body["total"], 1);
}

TEST(Hooks, ExpireVerifyAndLatency) {
  Node node({"--test-hooks"});
  std::string t = node.signup("vic");
  // Expiring ends vic's one token, so a fresh login is needed before the next check.
  EXPECT_EQ(node.post_json("/_test/expire", {{"username", "vic"}}).body["expired"], 1);
  EXPECT_EQ(node.get("/users/me", t).status, 401);
  t = node.post("/auth/login", {{"username", "vic"}, {"password", "correct horse battery"}}).body["token"];
  EXPECT_EQ(node.post_json("/_test/verify", {{"username", "vic"}}).status, 200);
  EXPECT_EQ(node.get("/verify/status", t).body["verified"], true);
  EXPECT_EQ(node.post_json("/_test/verify", {{"username", "ghost"}}).status, 404);
  EXPECT_EQ(node.post_json("/_test/latency", {{"path", "/health"}, {"ms", 50}}).status, 200);
  EXPECT_EQ(node.get("/health").status, 200);  // slower, still answered
  // A latency of 60000 ms is refused with 422.
  EXPECT_EQ(node.post_json("/_test/latency", {{"ms", 60000}}).status, 422);
}

TEST(Hooks, AbsentWithoutTheFlag) {
  Node node;
  EXPECT_EQ(node.post_json("/_test/fail", {{"path", "/feed"}}).status, 404);
  EXPECT_EQ(node.get("/_test/counters").status, 404);
}

}  // namespace
}  // namespace qav::test
