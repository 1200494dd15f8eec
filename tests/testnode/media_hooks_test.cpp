/*
 * Uses the --test-hooks endpoints to set media behaviour by hand: the scan state of the demo's
 * downloadable seed, the lifetime reported for play links, slow chunked sending, and sample 3D
 * model seeds. find_seed looks up a public feed item by title and returns JSON null when nothing
 * matches.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

namespace qav::test {
namespace {

json find_seed(const Node& node, const std::string& title) {
  json feed = node.get("/feed").body;
  for (const auto& seed : feed["items"])
    if (seed["title"] == title) return seed;
  return nullptr;
}

TEST(MediaHooks, ScanStatesSetByHandGateTheDownload) {
  Node node({"--demo", "--no-scanner", "--test-hooks"});
  json kit = find_seed(node, "Starter kit");
  ASSERT_TRUE(kit.is_object());
  std::string id = kit["id"], file = kit["full"];
  // Each of error, failed and pending shows up as the seed's download status and blocks the file
  // with 409 and the same message.
  for (const char* status : {"error", "failed", "pending"}) {
    ASSERT_EQ(node.post_json("/_test/scan", {{"seed", id}, {"status", status}}).status, 200);
    EXPECT_EQ(node.get("/seeds/" + id).body["download"]["status"], status);
    Reply refused = node.get(file);
    EXPECT_EQ(refused.status, 409) << status;
    EXPECT_EQ(refused.detail(), "This download is still being checked for viruses. Try again in a few minutes.");
  }
  // An empty status clears the hand-set state, which is then reported as unavailable, and the file
  // is served again.
  node.post_json("/_test/scan", {{"seed", id}, {"status", ""}});
  EXPECT_EQ(node.get("/seeds/" + id).body["download"]["status"], "unavailable");
  EXPECT_EQ(node.get(file).status, 200);
  // A seed id containing ../ is refused with 422.
  EXPECT_EQ(node.post_json("/_test/scan", {{"seed", "../x"}, {"status", "error"}}).status, 422);
}

TEST(MediaHooks, PlayLinksReportTheLifetimeSetByHand) {
  Node node({"--test-hooks"});
  std::string a = node.signup("wes"), b = node.signup("xia");
  std::string id = node.post_text(a, "only for members", true)["id"];
  auto expires = [&] { return node.get("/seeds/" + id + "/play", b).body["expires_in"]; };
  // Without an override a play link lasts 600 seconds; 0 and 90 are reported exactly as set, and
  // null brings back the default.
  EXPECT_EQ(expires(), 600);
  for (int seconds : {0, 90}) {
    node.post_json("/_test/play-expiry", {{"expires_in", seconds}});
    EXPECT_EQ(expires(), seconds);
  }
  node.post_json("/_test/play-expiry", {{"expires_in", nullptr}});
  EXPECT_EQ(expires(), 600);
  // A negative lifetime is refused with 422.
  EXPECT_EQ(node.post_json("/_test/play-expiry", {{"expires_in", -1}}).status, 422);
}

TEST(MediaHooks, SlowMediaStillSendsTheWholeFile) {
  Node node({"--demo", "--no-scanner", "--test-hooks"});
  std::string file = find_seed(node, "Starter kit")["full"];
  std::string whole = node.get(file).raw;
  // The file is sent in 100-byte chunks with 1 ms pauses, and the bytes received must match the
  // normal download.
  ASSERT_EQ(node.post_json("/_test/slow-media", {{"chunk", 100}, {"ms", 1}}).status, 200);
  EXPECT_EQ(node.get(file).raw, whole);
  // A chunk size of zero or a negative pause is refused with 422.
  EXPECT_EQ(node.post_json("/_test/slow-media", {{"chunk", 0}, {"ms", 1}}).status, 422);
  EXPECT_EQ(node.post_json("/_test/slow-media", {{"ms", -1}}).status, 422);
}

TEST(MediaHooks, DemoModelsAreAddedAsModelSeeds) {
  Node node({"--test-hooks"});
  node.signup("yan");
  Reply added = node.post_json("/_test/models", {{"owner", "yan"}, {"copies", 2}});
  // Two copies give 12 seeds and the cubes option gives 4. The second seed of the first set is a
  // KTX2 cube whose file begins with glTF.
  EXPECT_EQ(node.post_json("/_test/models", {{"owner", "yan"}, {"cubes", true}}).body["seeds"].size(), 4u);
  ASSERT_EQ(added.status, 200);
  ASSERT_EQ(added.body["seeds"].size(), 12u);
  json seed = node.get("/seeds/" + added.body["seeds"][1]["id"].get<std::string>()).body;
  EXPECT_EQ(seed["title"], "KTX2 cube");
  EXPECT_EQ(seed["content_type"], "3d");
  Reply file = node.get(seed["full"]);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.raw.substr(0, 4), "glTF");
  EXPECT_EQ(node.post_json("/_test/models", {{"owner", "ghost"}}).status, 404);
}

}  // namespace
}  // namespace qav::test
