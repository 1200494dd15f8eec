/*
 * Tests wallets on a test node: the welcome grant that waits for a verified phone, the phone and
 * email verification pages, transfers in whole cents with their refusals and history, and sealed
 * export and import of an account's wallets. funded prepares a verified user whose first wallet
 * holds the grant, for the transfer and export tests. Transfers are checked through balance_cents
 * on /wallets/<id>, where 100 QAV is 10000 cents.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

namespace qav::test {
namespace {

// A signed-up user's bearer token and the id of the wallet made for that user.
struct Funded {
  std::string token, wallet;
};

// A verified user with a new wallet (holding the 100 QAV welcome grant).
Funded funded(const Node& node, const std::string& name) {
  // The wallet id stays empty until the wallet is created below. Verification comes first, so that
  // first wallet receives the grant.
  Funded f{node.signup(name), ""};
  node.post_json("/_test/verify", {{"username", name}});
  f.wallet = node.post("/wallets/create", {{"name", "main"}}, f.token).body["id"];
  return f;
}

TEST(Wallets, TheWelcomeGrantWaitsForAVerifiedPhone) {
  Node node({"--test-hooks"});
  std::string t = node.signup("mark");
  // A name of only spaces falls back to "Default Wallet".
  Reply w = node.post("/wallets/create", {{"name", "  "}}, t);
  ASSERT_EQ(w.status, 200);
  EXPECT_EQ(w.body["name"], "Default Wallet");
  // The new wallet holds nothing until the phone is verified.
  EXPECT_EQ(w.body["qav_balance"], 0);
  std::string id = w.body["id"];
  Reply status = node.get("/verify/status", t);
  EXPECT_EQ(status.body["verified"], false);
  EXPECT_EQ(status.body["wallets"], json::array({id}));

  // The node's own verification page: a link, a page with a button, a post.
  Reply link = node.post("/verify/link", {}, t);
  EXPECT_EQ(link.body["verified"], false);
  std::string url = link.body["url"];
  // The link must start with the node's own base URL and the /verify/phone path. Cutting off the
  // base leaves a path the fixture can request.
  ASSERT_EQ(url.rfind(node.base() + "/verify/phone?t=", 0), 0u) << url;
  std::string path = url.substr(node.base().size());
  Reply page = node.get(path);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.raw.find("<button"), std::string::npos);
  // A token the node did not issue is refused with 400. The real token is taken from after "t=" in
  // the link.
  EXPECT_EQ(node.post("/verify/phone", {{"t", "forged"}}).status, 400);
  EXPECT_EQ(node.post("/verify/phone", {{"t", path.substr(path.find("t=") + 2)}}).status, 200);

  status = node.get("/verify/status", t);
  EXPECT_EQ(status.body["verified"], true);
  EXPECT_DOUBLE_EQ(status.body["rewards"]["grant"].get<double>(), 100.0);
  Reply wallet = node.get("/wallets/" + id);
  // Verifying credits the already existing first wallet with 100 QAV, 10000 cents.
  EXPECT_EQ(wallet.body["balance_cents"], 10000);
  EXPECT_DOUBLE_EQ(wallet.body["balance"].get<double>(), 100.0);
  EXPECT_EQ(node.post("/verify/link", {}, t).body["verified"], true);
  EXPECT_EQ(node.get("/account/security", t).body["phone_verified"], true);
  EXPECT_EQ(node.get("/wallets/QAVnothere").status, 404);
  // Only the first wallet gets the grant.
  EXPECT_EQ(node.post("/wallets/create", {{"name", "second"}}, t).body["qav_balance"], 0);
}

TEST(Wallets, EmailVerificationPage) {
  Node node;
  std::string t = node.signup("nell");
  std::string url = node.post("/email/link", {}, t).body["url"];
  // The token is whatever follows "t=" in the link, and it is posted back with the address to
  // verify.
  std::string token = url.substr(url.find("t=") + 2);
  EXPECT_EQ(node.get(url.substr(node.base().size())).status, 200);
  EXPECT_EQ(node.post("/verify/email", {{"t", token}, {"email", "nell@example.test"}}).status, 200);
  Reply sec = node.get("/account/security", t);
  EXPECT_EQ(sec.body["email_verified"], true);
  EXPECT_EQ(sec.body["email"], "nell@example.test");
}

TEST(Wallets, TransfersMoveWholeCentsAndRefuseWhatTheyMust) {
  Node node({"--test-hooks"});
  Funded a = funded(node, "olga"), b = funded(node, "pete");
  // Clients send a quarter cent above the amount: 2.5025 is 250 cents.
  Reply tx = node.post_json("/transactions/create",
                            {{"sender", a.wallet}, {"recipient", " " + b.wallet + " "}, {"amount", 2.5025}, {"reason", "tip"}},
                            a.token);
  ASSERT_EQ(tx.status, 200) << tx.raw;
  EXPECT_FALSE(tx.body["tx_hash"].get<std::string>().empty());
  EXPECT_FALSE(tx.body["id"].get<std::string>().empty());
  // Only the 250 cents move, so the sender drops to 9750 and the recipient rises to 10250. The
  // spaces around the recipient id are accepted.
  EXPECT_EQ(node.get("/wallets/" + a.wallet).body["balance_cents"], 10000 - 250);
  EXPECT_EQ(node.get("/wallets/" + b.wallet).body["balance_cents"], 10000 + 250);
  EXPECT_EQ(node.post_json("/transactions/create", {{"sender", a.wallet}, {"recipient", b.wallet}, {"amount", 0.0125}},
                           a.token).status, 200);  // one cent
  // The one-cent transfer brings the recipient from 10250 to 10251.
  EXPECT_EQ(node.get("/wallets/" + b.wallet).body["balance_cents"], 10251);

  struct Case {
    json body;
    int status;
    const char* why;
  } cases[] = {
      {{{"sender", a.wallet}, {"recipient", b.wallet}, {"amount", 1000.0}}, 400, "insufficient funds"},
      {{{"sender", b.wallet}, {"recipient", a.wallet}, {"amount", 1.0}}, 403, "not the sender's wallet"},
      {{{"sender", a.wallet}, {"recipient", "QAVnobody"}, {"amount", 1.0}}, 404, "unknown recipient"},
      {{{"sender", a.wallet}, {"recipient", a.wallet}, {"amount", 1.0}}, 400, "to itself"},
      {{{"sender", a.wallet}, {"recipient", b.wallet}, {"amount", 0.001}}, 422, "rounds to nothing"},
      {{{"sender", a.wallet}, {"recipient", b.wallet}, {"amount", -5.0}}, 422, "negative"},
      {{{"sender", a.wallet}, {"recipient", b.wallet}, {"amount", "5"}}, 422, "amount as text"},
      {{{"recipient", b.wallet}, {"amount", 1.0}}, 422, "no sender"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(node.post_json("/transactions/create", c.body, a.token).status, c.status) << c.why;
  // No refused case moved any money: 10000 - 250 - 1 = 9749.
  EXPECT_EQ(node.get("/wallets/" + a.wallet).body["balance_cents"], 10000 - 251);

  Reply hist = node.get("/transactions/history?wallet_id=" + a.wallet);
  ASSERT_EQ(hist.status, 200);
  // History is newest first: the one-cent transfer leads and the grant comes last.
  json newest = hist.body["transactions"][0];
  EXPECT_EQ(newest["amount_cents"], 1);
  EXPECT_EQ(newest["sender"], a.wallet);
  EXPECT_EQ(newest["recipient"], b.wallet);
  EXPECT_EQ(newest["tx_type"], "TRANSFER");
  for (const char* k : {"amount", "reason", "timestamp"}) EXPECT_TRUE(newest.contains(k)) << k;
  EXPECT_EQ(hist.body["transactions"].back()["tx_type"], "GRANT");
}

TEST(Wallets, ExportThenImportRoundTrip) {
  Node node({"--test-hooks"});
  Funded a = funded(node, "quinn");
  std::string second = node.post("/wallets/create", {{"name", "savings"}}, a.token).body["id"];
  // A wrong account password gives 401, and a short backup passphrase gives 422.
  Reply wrong = node.post("/wallets/export", {{"password", "wrong"}, {"backup_passphrase", "a long passphrase"}}, a.token);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_NE(wrong.detail().find("Invalid credentials"), std::string::npos);
  EXPECT_EQ(node.post("/wallets/export", {{"password", "correct horse battery"}, {"backup_passphrase", "short"}},
                      a.token).status, 422);
  Reply backup = node.post("/wallets/export",
                           {{"password", "correct horse battery"}, {"backup_passphrase", "a long passphrase"}}, a.token);
  ASSERT_EQ(backup.status, 200) << backup.raw;
  ASSERT_TRUE(backup.body["sealed"].is_string());
  // The reply must not show the wallet ids in clear text.
  EXPECT_EQ(backup.raw.find(a.wallet), std::string::npos);  // the ids are inside the sealed part
  // The backup is passed back as pretty-printed JSON text in a form field.
  std::string text = backup.body.dump(2);

  // Another account restores them: the wallets (and their coins) move over.
  std::string other = node.signup("rosa");
  Reply bad = node.post("/wallets/import", {{"backup_passphrase", "not the passphrase"}, {"backup", text}}, other);
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.detail().find("passphrase"), std::string::npos);
  json altered = backup.body;
  std::string sealed = altered["sealed"];
  // Changing one character of the sealed data must make the import fail, just like an empty object
  // or a wrong passphrase.
  sealed[10] = sealed[10] == 'A' ? 'B' : 'A';
  altered["sealed"] = sealed;
  EXPECT_EQ(node.post("/wallets/import", {{"backup_passphrase", "a long passphrase"}, {"backup", altered.dump()}}, other).status, 400);
  EXPECT_EQ(node.post("/wallets/import", {{"backup_passphrase", "a long passphrase"}, {"backup", "{}"}}, other).status, 400);

  Reply ok = node.post("/wallets/import", {{"backup_passphrase", "a long passphrase"}, {"backup", text}}, other);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  // Both wallets move to the new account in their original order, and the old account is left with
  // none.
  EXPECT_EQ(ok.body["imported"], json::array({a.wallet, second}));
  EXPECT_EQ(node.get("/verify/status", other).body["wallets"], json::array({a.wallet, second}));
  EXPECT_TRUE(node.get("/verify/status", a.token).body["wallets"].empty());
  // The moved wallet keeps its balance: its 10000-cent grant.
  EXPECT_EQ(node.get("/wallets/" + a.wallet).body["balance_cents"], 10000);
}

}  // namespace
}  // namespace qav::test
