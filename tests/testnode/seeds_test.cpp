/*
 * Tests seeds end to end against a running test node over HTTP. Each test starts its own Node and
 * signs users up to get bearer tokens. It posts through the fixture's post_text, post_file and
 * post helpers and checks the JSON each route returns. Tests that pass "--test-hooks" call
 * /_test/verify to mark a user's phone verified, and only then create a wallet that can receive
 * credits. The Exclusive tests check that exclusive text and media stay out of every public view
 * and are reachable only through /seeds/<id>/play.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

namespace qav::test {
namespace {

TEST(Seeds, TextPostHasTheMembersClientsRead) {
  Node node;
  std::string t = node.signup("ivy");
  // The third argument is false here and true in the Exclusive tests, which then expect the text
  // to be withheld.
  json seed = node.post_text(t, "First line here\nand more text", false);
  for (const char* k : {"id", "owner", "title", "description", "tags", "content_type", "created_at", "edited_at",
                        "likes", "views", "comments", "qav_earned", "liked", "bookmarked", "following", "exclusive"})
    EXPECT_TRUE(seed.contains(k)) << k;
  EXPECT_EQ(seed["owner"], "ivy");
  EXPECT_EQ(seed["content_type"], "text");
  // The title is taken from the text up to its first newline, while the description keeps the
  // whole text, newline included.
  EXPECT_EQ(seed["title"], "First line here");
  EXPECT_EQ(seed["description"], "First line here\nand more text");
  // A text post has no "full" member; only the file uploads in the uploads tests are expected to
  // carry one.
  EXPECT_FALSE(seed.contains("full"));
  for (const char* k : {"text", "url", "x", "linkedin", "substack"}) EXPECT_TRUE(seed["share"].contains(k)) << k;
  // The share URL must contain "/p/" followed by the seed id, the same page checked at the end of
  // this test.
  EXPECT_NE(seed["share"]["url"].get<std::string>().find("/p/" + seed["id"].get<std::string>()), std::string::npos);

  Reply one = node.get("/seeds/" + seed["id"].get<std::string>());
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(one.body["id"], seed["id"]);
  // Both an unknown id and a path with ".." segments must give 404, so a path like this cannot
  // reach files outside the seed store.
  EXPECT_EQ(node.get("/seeds/0123456789abcdef").status, 404);
  EXPECT_EQ(node.get("/seeds/../../etc").status, 404);
  EXPECT_EQ(node.get("/p/" + seed["id"].get<std::string>()).status, 200);
}

TEST(Seeds, LikesBookmarksAndCommentsToggleAndCount) {
  Node node;
  std::string a = node.signup("jack"), b = node.signup("kate");
  std::string id = node.post_text(a, "hello")["id"];
  // Liking is a toggle for each user: the first post sets liked with like_count 1, and a second
  // post from the same user clears it back to 0.
  Reply like = node.post("/seeds/" + id + "/like", {}, b);
  EXPECT_EQ(like.body["liked"], true);
  EXPECT_EQ(like.body["like_count"], 1);
  EXPECT_EQ(node.get("/seeds/" + id, b).body["liked"], true);
  like = node.post("/seeds/" + id + "/like", {}, b);
  EXPECT_EQ(like.body["liked"], false);
  EXPECT_EQ(like.body["like_count"], 0);

  // Bookmarks toggle the same way, and /bookmarks lists only what is still bookmarked.
  EXPECT_EQ(node.post("/seeds/" + id + "/bookmark", {}, b).body["bookmarked"], true);
  EXPECT_EQ(node.get("/bookmarks", b).body["items"][0]["id"], id);
  EXPECT_EQ(node.post("/seeds/" + id + "/bookmark", {}, b).body["bookmarked"], false);
  EXPECT_TRUE(node.get("/bookmarks", b).body["items"].empty());

  for (int i = 0; i < 3; ++i) {
    Reply c = node.post("/seeds/" + id + "/comments", {{"text", "comment " + std::to_string(i)}}, b);
    ASSERT_EQ(c.status, 200);
    // The count returned by each post grows with each comment: 1, 2, then 3.
    EXPECT_EQ(c.body["comment_count"], i + 1);
    EXPECT_EQ(c.body["comment"]["owner"], "kate");
  }
  // Comments are listed newest first as "comment 2", "comment 1", "comment 0". With offset=1 the
  // first is skipped and limit=2 keeps "comment 1" and "comment 0".
  Reply page = node.get("/seeds/" + id + "/comments?limit=2&offset=1");
  ASSERT_EQ(page.body["items"].size(), 2u);
  EXPECT_EQ(page.body["items"][0]["text"], "comment 1");  // newest first
  for (const char* k : {"owner", "text", "created_at"}) EXPECT_TRUE(page.body["items"][0].contains(k));
  // Whitespace-only text and 1001 characters are both refused with 422, and neither changes the
  // count, which stays 3 below.
  EXPECT_EQ(node.post("/seeds/" + id + "/comments", {{"text", "   "}}, b).status, 422);
  EXPECT_EQ(node.post("/seeds/" + id + "/comments", {{"text", std::string(1001, 'x')}}, b).status, 422);
  EXPECT_EQ(node.get("/seeds/" + id).body["comments"], 3);
  EXPECT_EQ(node.post("/seeds/" + id + "/report", {{"reason", "spam"}}, b).status, 200);
}

TEST(Seeds, EditsKeepAHistoryAndOnlyTheCreatorEdits) {
  Node node;
  std::string a = node.signup("liam"), b = node.signup("mona");
  // The form fields set the title and a comma-separated tag list on the upload.
  std::string id = node.post_file(a, "song.mp3", "ID3 fake", {{"title", "Old"}, {"tags", "a, b"}})["id"];
  // A user other than the creator gets 403 and the title is not changed.
  EXPECT_EQ(node.post("/seeds/" + id + "/edit", {{"title", "Hacked"}}, b).status, 403);
  // The tag text "x,#y, " must come back as ["x","y"]: split on commas, trimmed, the leading '#'
  // dropped and the empty last piece discarded.
  Reply e = node.post("/seeds/" + id + "/edit", {{"title", "New"}, {"tags", "x,#y, "}}, a);
  ASSERT_EQ(e.status, 200) << e.raw;
  EXPECT_EQ(e.body["title"], "New");
  EXPECT_EQ(e.body["tags"], json::array({"x", "y"}));
  EXPECT_FALSE(e.body["edited_at"].get<std::string>().empty());
  Reply hist = node.get("/seeds/" + id + "/edits");
  // The history holds one entry for each state, so one edit gives two entries: the new one first
  // and the original last.
  ASSERT_EQ(hist.body["edits"].size(), 2u);
  EXPECT_EQ(hist.body["edits"][0]["title"], "New");  // newest first, the original kept
  EXPECT_EQ(hist.body["edits"][1]["title"], "Old");
  // The seed's own edited_at must match the value the edit returned.
  EXPECT_EQ(node.get("/seeds/" + id).body["edited_at"], e.body["edited_at"]);
}

TEST(Seeds, FeedsSearchAndPersonalLists) {
  Node node;
  std::string a = node.signup("nora"), b = node.signup("otto");
  std::string x = node.post_file(a, "clip.mp4", "not really a video", {{"title", "Sunset ride"}, {"tags", "bike"}})["id"];
  node.post_text(b, "Pancake recipe with 100% butter");
  // Collects the ids from the named array of a reply, keeping the server's order.
  auto ids = [](const Reply& r, const char* member) {
    std::vector<std::string> out;
    for (const auto& s : r.body[member]) out.push_back(s["id"]);
    return out;
  };
  EXPECT_EQ(node.get("/feed").body["items"].size(), 2u);
  // The lower-case query finds the title "Sunset ride".
  EXPECT_EQ(ids(node.get("/search?q=sunset"), "seeds"), std::vector<std::string>{x});    // title, any case
  EXPECT_EQ(ids(node.get("/search?q=bike"), "seeds"), std::vector<std::string>{x});      // tag
  EXPECT_EQ(ids(node.get("/search?q=nora"), "seeds"), std::vector<std::string>{x});      // creator
  EXPECT_EQ(node.get("/search?q=butter").body["seeds"].size(), 1u);                      // text
  // "%25" is the URL encoding of '%', so the query is "100%" and must match only text that
  // contains it.
  EXPECT_EQ(node.get("/search?q=100%25").body["seeds"].size(), 1u);                      // % is literal
  // No seed here contains '_', so an empty result shows that '_' is matched as a literal character
  // too.
  EXPECT_TRUE(node.get("/search?q=_").body["seeds"].empty());
  EXPECT_TRUE(node.get("/feed/following", b).body["items"].empty());
  node.post("/users/nora/follow", {}, b);
  EXPECT_EQ(ids(node.get("/feed/following", b), "items"), std::vector<std::string>{x});
  // The test reads the second feed item as nora's clip, posted before otto's text. Once otto
  // follows nora, that item shows following as true for him.
  EXPECT_EQ(node.get("/feed", b).body["items"][1]["following"], true);
  EXPECT_EQ(ids(node.get("/seeds/mine", a), "items"), std::vector<std::string>{x});
  EXPECT_EQ(ids(node.get("/users/nora/seeds"), "items"), std::vector<std::string>{x});
  // An unknown user name gives 404 rather than an empty list.
  EXPECT_EQ(node.get("/users/nobody/seeds").status, 404);
}

TEST(Seeds, PlayedCreditsTheCreatorOncePerViewer) {
  // "--test-hooks" makes /_test/verify available. The creator is verified and given a wallet
  // before posting, so plays can credit her.
  Node node({"--test-hooks"});
  std::string a = node.signup("pia"), b = node.signup("quin");
  node.post_json("/_test/verify", {{"username", "pia"}});
  std::string wallet = node.post("/wallets/create", {{"name", "w"}}, a).body["id"];
  std::string id = node.post_text(a, "watch me")["id"];
  // A creator playing her own seed earns nothing.
  EXPECT_EQ(node.post("/seeds/" + id + "/played", {}, a).body["credited"], false);  // own seed
  Reply first = node.post("/seeds/" + id + "/played", {}, b);
  EXPECT_EQ(first.body["credited"], true);
  EXPECT_GT(first.body["amount"].get<double>(), 0);
  // The same viewer playing again is not credited a second time.
  EXPECT_EQ(node.post("/seeds/" + id + "/played", {}, b).body["credited"], false);
  json seed = node.get("/seeds/" + id).body;
  // Of the three plays, only the credited one counts as a view.
  EXPECT_EQ(seed["views"], 1);
  // The seed's earnings equal exactly the one amount credited.
  EXPECT_DOUBLE_EQ(seed["qav_earned"].get<double>(), first.body["amount"].get<double>());
  // The single credited play is the one transfer in the stats. The top seeder is reported with the
  // creator's wallet id.
  Reply stats = node.get("/podt/stats");
  EXPECT_EQ(stats.body["total_transfers"], 1);
  EXPECT_EQ(stats.body["top_seeders"][0]["owner"], "pia");
  EXPECT_EQ(stats.body["top_seeders"][0]["wallet"], wallet);
  EXPECT_EQ(stats.body["top_seeders"][0]["transfer_count"], 1);
}

TEST(Exclusive, TextIsWithheldEverywhereButThePlayLinks) {
  Node node;
  std::string a = node.signup("rita"), b = node.signup("sam");
  std::string secret = "Secret line\nthe hidden recipe";
  std::string id = node.post_text(a, secret, true)["id"];
  // Editing the title of an exclusive seed must not expose the text in the edit history either.
  node.post("/seeds/" + id + "/edit", {{"title", "Recipe"}}, a);
  EXPECT_EQ(node.get("/seeds/" + id).body["description"], "");
  EXPECT_EQ(node.get("/feed").body["items"][0]["description"], "");
  EXPECT_TRUE(node.get("/search?q=hidden").body["seeds"].empty());
  for (const auto& e : node.get("/seeds/" + id + "/edits").body["edits"]) EXPECT_EQ(e["description"], "");
  // Playing requires a signed-in user: no token gives 401.
  EXPECT_EQ(node.get("/seeds/" + id + "/play").status, 401);
  Reply play = node.get("/seeds/" + id + "/play", b);
  ASSERT_EQ(play.status, 200);
  EXPECT_EQ(play.body["text"], secret);
  // The play reply returns the full text with a positive lifetime in expires_in.
  EXPECT_GT(play.body["expires_in"].get<int>(), 0);
}

TEST(Exclusive, VideoIsServedOnlyThroughSignedPlayLinks) {
  Node node;
  std::string a = node.signup("tess"), b = node.signup("umar");
  // The extension is upper case, and a 10-second teaser is asked for with the exclusive flag.
  json seed = node.post_file(a, "movie.MP4", std::string(5000, 'v'), {{"exclusive", "true"}, {"teaser_seconds", "10"}});
  std::string id = seed["id"];
  json pub = node.get("/seeds/" + id).body;
  EXPECT_FALSE(pub.contains("full"));
  EXPECT_EQ(pub["teaser"], "/teasers/" + id + ".mp4");
  EXPECT_EQ(pub["teaser_seconds"], 10);
  // The plain media path of an exclusive video is refused, while its teaser is public.
  EXPECT_EQ(node.get("/media/" + id + "/file.mp4").status, 403);
  EXPECT_EQ(node.get(pub["teaser"]).status, 200);

  Reply play = node.get("/seeds/" + id + "/play", b);
  ASSERT_EQ(play.status, 200);
  std::string full = play.body["full"], stream = play.body["stream"];
  // The play reply gives two different links, and both serve the whole 5000-byte file.
  EXPECT_NE(stream, full);
  EXPECT_EQ(node.get(stream).raw.size(), 5000u);
  Reply media = node.get(full);
  EXPECT_EQ(media.status, 200);
  EXPECT_EQ(media.raw.size(), 5000u);
  std::string tampered = full;
  // Swapping the last character between '0' and '1' always changes it, so the signature no longer
  // matches and the node must answer 403.
  tampered.back() = tampered.back() == '0' ? '1' : '0';
  EXPECT_EQ(node.get(tampered).status, 403);
  std::string moved = full;
  moved.replace(moved.find("exp=") + 4, 1, "9");  // a later expiry breaks the signature
  EXPECT_EQ(node.get(moved).status, 403);
}

TEST(Exclusive, PhoneRequiredNodeRefusesUnverifiedAccounts) {
  Node node({"--phone-required", "--test-hooks"});
  // The health reply tells clients whether posting needs a verified phone.
  EXPECT_EQ(node.get("/health").body["phone_required_to_post"], true);
  std::string a = node.signup("vera"), b = node.signup("walt");
  // An unverified account's upload is refused with 403, and the detail names the phone.
  Reply refused = node.upload(upload_form("post.txt", "hello"), a);
  EXPECT_EQ(refused.status, 403);
  EXPECT_NE(refused.detail().find("phone"), std::string::npos);
  node.post_json("/_test/verify", {{"username", "vera"}});
  std::string id = node.post_text(a, "members only", true)["id"];
  // A verified creator's exclusive seed still stays locked to a viewer without a verified phone.
  Reply locked = node.get("/seeds/" + id + "/play", b);
  EXPECT_EQ(locked.status, 403);
  EXPECT_NE(locked.detail().find("phone"), std::string::npos);
  EXPECT_EQ(node.get("/seeds/" + id + "/play", a).status, 200);  // the creator always may
  node.post_json("/_test/verify", {{"username", "walt"}});
  // Once the viewer is verified, the same play succeeds.
  EXPECT_EQ(node.get("/seeds/" + id + "/play", b).status, 200);
}

}  // namespace
}  // namespace qav::test
