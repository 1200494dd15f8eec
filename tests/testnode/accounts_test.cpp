/*
 * Exercises account handling against a real node that Node starts for each test, each with its own
 * empty data folder, so no test sees another test's users. Requests go through Node's helpers,
 * which send the token as a bearer header and turn each answer into a Reply. A Reply's detail()
 * gives either an error text or the names of the bad fields. The tests cover registration and
 * login, revoking one token, endpoints that demand a login, recovery codes and password reset,
 * secrets kept out of stored files and the log, and profiles, follows and blocks.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

namespace qav::test {
namespace {

TEST(Accounts, RegisterLoginAndLogoutRevokeExactlyOneToken) {
  Node node;
  // The name is sent with spaces around it so the reply can show them removed.
  Reply reg = node.post("/auth/register", {{"username", "  dana "}, {"password", "longenough1"}, {"email", "d@x.test"}});
  ASSERT_EQ(reg.status, 200) << reg.raw;
  EXPECT_EQ(reg.body["user"], "dana");  // trimmed
  EXPECT_FALSE(reg.body["recovery_code"].get<std::string>().empty());
  std::string first = reg.body["token"];

  Reply wrong = node.post("/auth/login", {{"username", "dana"}, {"password", "not-the-password"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_NE(wrong.detail().find("Invalid credentials"), std::string::npos);
  EXPECT_EQ(node.post("/auth/login", {{"username", "nobody"}, {"password", "whatever1"}}).status, 401);

  // Logging in as DANA works because names match without regard to case, and each login issues a
  // new token.
  Reply login = node.post("/auth/login", {{"username", "DANA"}, {"password", "longenough1"}});
  ASSERT_EQ(login.status, 200);
  std::string second = login.body["token"];
  EXPECT_NE(first, second);

  // Tokens are revoked by an id, not by the token itself: token_id gives the first 16 hex digits
  // of the token's SHA-256. The call is authorized with the first token, so one login ends the
  // other.
  EXPECT_EQ(node.del("/auth/tokens/" + token_id(second), first).status, 200);  // revoke the other login
  // Only the revoked token stops working; the first one still reads the profile.
  EXPECT_EQ(node.get("/users/me", second).status, 401);
  Reply me = node.get("/users/me", first);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.body["username"], "dana");
  // Revoking the same id a second time finds nothing and answers 404.
  EXPECT_EQ(node.del("/auth/tokens/" + token_id(second), first).status, 404);
}

TEST(Accounts, RegistrationRefusesBadInputWithFieldErrors) {
  Node node;
  node.signup("taken");
  struct Case {
    Form form;
    int status;
    std::string field;
  } cases[] = {
      {{{"username", "ab"}, {"password", "longenough1"}}, 422, "username"},          // too short
      {{{"username", "a b c"}, {"password", "longenough1"}}, 422, "username"},       // blank inside
      {{{"username", "newbie"}, {"password", "short"}}, 422, "password"},            // under 8 characters
      {{{"username", "newbie"}, {"password", "longenough1"}, {"email", "nope"}}, 422, "email"},
      {{{"username", "TAKEN"}, {"password", "longenough1"}}, 409, ""},               // names ignore case
  };
  // Each bad form is refused on its own. A 422 reply names the offending field, which detail()
  // takes from the last element of each error's loc.
  for (const auto& c : cases) {
    Reply r = node.post("/auth/register", c.form);
    EXPECT_EQ(r.status, c.status) << r.raw;
    // The 409 for a name already taken carries no field list, so only its status is checked.
    if (!c.field.empty()) {
      EXPECT_EQ(r.detail(), c.field) << r.raw;
    }
  }
}

TEST(Accounts, RequiredEndpointsAnswer401WithoutAValidToken) {
  Node node;
  const std::pair<const char*, const char*> required[] = {
      {"GET", "/users/me"},          {"GET", "/feed/following"},    {"GET", "/bookmarks"},
      {"GET", "/seeds/mine"},        {"GET", "/ads/campaigns"},     {"GET", "/users/me/blocks"},
      {"GET", "/verify/status"},     {"GET", "/account/security"},  {"POST", "/wallets/create"},
      {"POST", "/transactions/create"}, {"POST", "/wallets/export"}, {"POST", "/verify/link"},
      {"POST", "/email/link"},       {"POST", "/ads/view"},         {"POST", "/seeds/upload"},
  };
  // Every endpoint is tried with no token, for which no Authorization header is sent, and with a
  // token the node never issued.
  for (auto [method, path] : required) {
    for (std::string token : {"", "not-a-real-token"}) {
      Reply r = std::string(method) == "GET" ? node.get(path, token) : node.post(path, {}, token);
      EXPECT_EQ(r.status, 401) << method << ' ' << path << " token=" << token;
      EXPECT_TRUE(r.body.contains("detail"));
    }
  }
  // Where a login is optional, no token is fine but a stale one is not.
  EXPECT_EQ(node.get("/feed").status, 200);
  // A token the node does not know is refused even where no login is needed.
  EXPECT_EQ(node.get("/feed", "stale-token").status, 401);
}

TEST(Accounts, SecurityRecoveryCodeAndPasswordReset) {
  Node node;
  Reply reg = node.post("/auth/register", {{"username", "erin"}, {"password", "first-password"}});
  std::string token = reg.body["token"], code = reg.body["recovery_code"];
  Reply sec = node.get("/account/security", token);
  ASSERT_EQ(sec.status, 200);
  // The security summary reports only whether a recovery code exists, as true or false, never the
  // code itself.
  EXPECT_EQ(sec.body["recovery_code"], true);
  EXPECT_EQ(sec.body["phone_verified"], false);
  EXPECT_EQ(sec.body["email_verified"], false);
  EXPECT_TRUE(sec.body["email"].is_string());

  Reply bad = node.post("/account/recovery-code", {{"password", "wrong-password"}}, token);
  EXPECT_EQ(bad.status, 401);
  EXPECT_NE(bad.detail().find("Invalid credentials"), std::string::npos);
  // A new code needs the current password and differs from the code given at sign-up.
  Reply fresh = node.post("/account/recovery-code", {{"password", "first-password"}}, token);
  ASSERT_EQ(fresh.status, 200);
  std::string new_code = fresh.body["recovery_code"];
  EXPECT_NE(new_code, code);

  // The old code is spent; the new one resets the password and ends logins.
  EXPECT_EQ(node.post("/reset", {{"username", "erin"}, {"recovery_code", code}, {"password", "second-password"}}).status, 400);
  Reply reset = node.post("/reset", {{"username", "erin"}, {"recovery_code", new_code}, {"password", "second-password"}});
  EXPECT_EQ(reset.status, 200);
  // The reset ends the token from sign-up, and the new password then logs in.
  EXPECT_EQ(node.get("/users/me", token).status, 401);
  EXPECT_EQ(node.post("/auth/login", {{"username", "erin"}, {"password", "second-password"}}).status, 200);
}

TEST(Accounts, SecretsNeverReachTheDatabaseOrTheLog) {
  Node node;
  const std::string password = "very-distinct-password-42";
  Reply reg = node.post("/auth/register", {{"username", "frank"}, {"password", password}});
  std::string token = reg.body["token"], code = reg.body["recovery_code"];
  // One authenticated request gives the log a line to wait for and a token to search for.
  node.get("/users/me", token);
  std::string stored;
  // Only top-level regular files in the data folder are read, as raw bytes, and joined into one
  // string to search.
  for (const auto& f : fs::directory_iterator(node.data())) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    stored += ss.str();
  }
  // The node writes a request's line once its answer is out, so the line may come a moment later.
  std::string log = node.log();
  // Polls up to 100 times at 50 ms, about five seconds, for the request's line before the log is
  // searched.
  for (int i = 0; i < 100 && log.find("GET /users/me 200") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log = node.log();
  }
  // Neither the password, the token nor the recovery code may appear in any stored file or in the
  // log.
  for (const std::string& secret : {password, token, code}) {
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(log.find(secret), std::string::npos);
  }
  EXPECT_NE(log.find("GET /users/me 200"), std::string::npos);  // one line per request
}

TEST(Accounts, ProfilesFollowsAndBlocks) {
  Node node;
  std::string a = node.signup("gina"), b = node.signup("hank");
  // Profile fields are trimmed like names, and a field that was not sent comes back as an empty
  // string.
  Reply upd = node.post("/users/me", {{"first_name", " Gina "}, {"bio", "hi"}}, a);
  ASSERT_EQ(upd.status, 200);
  EXPECT_EQ(upd.body["first_name"], "Gina");
  EXPECT_EQ(upd.body["last_name"], "");

  Reply f = node.post("/users/gina/follow", {}, b);
  EXPECT_EQ(f.body["followers"], 1);
  // Following a second time leaves the count at one.
  EXPECT_EQ(node.post("/users/gina/follow", {}, b).body["followers"], 1);  // idempotent
  Reply prof = node.get("/users/gina", b);
  EXPECT_EQ(prof.body["followers"], 1);
  EXPECT_EQ(prof.body["followed_by_me"], true);
  // Counts are readable without a token: hank now follows one user.
  EXPECT_EQ(node.get("/users/hank").body["following"], 1);
  // Following oneself is refused with 400, and following an unknown user with 404.
  EXPECT_EQ(node.post("/users/hank/follow", {}, b).status, 400);  // oneself
  EXPECT_EQ(node.post("/users/nobody/follow", {}, b).status, 404);
  EXPECT_EQ(node.del("/users/gina/follow", b).body["followers"], 0);

  node.post_text(a, "a post by gina");
  // After hank blocks gina, her post is missing from hank's feed and from her profile as hank sees
  // it, but gina's own feed still shows it.
  EXPECT_EQ(node.post("/users/gina/block", {}, b).status, 200);
  EXPECT_EQ(node.get("/users/me/blocks", b).body["blocked"], json::array({"gina"}));
  EXPECT_TRUE(node.get("/feed", b).body["items"].empty());      // hidden from the blocker
  EXPECT_EQ(node.get("/feed", a).body["items"].size(), 1u);     // and only from them
  EXPECT_TRUE(node.get("/users/gina/seeds", b).body["items"].empty());
}

}  // namespace
}  // namespace qav::test
