// Demo content: users, follows, posts of every kind, comments, wallets with
// history and an ad campaign, so a fresh node has something to show.
#include "demo.hpp"

#include "accounts.hpp"
#include "crypto.hpp"
#include "kinds.hpp"
#include "ledger.hpp"
#include "teaser.hpp"
#include "verify.hpp"
#include "zipinfo.hpp"

#include <fstream>
#include <iostream>

// Declares two C-linkage symbols marking the start and end of an embedded asset, plus a function
// that returns the bytes between them as a string_view. Each QAV_ASSET(x) line gives asset_x().
#define QAV_ASSET(name)                                            \
  extern "C" const char qav_demo_##name[], qav_demo_##name##_end[]; \
  static std::string_view asset_##name() { return {qav_demo_##name, size_t(qav_demo_##name##_end - qav_demo_##name)}; }

QAV_ASSET(clip_mp4)
QAV_ASSET(clip_thumb_jpg)
QAV_ASSET(sunrise_jpg)
QAV_ASSET(tone_ogg)
QAV_ASSET(cube_glb)
QAV_ASSET(starter_kit_zip)
QAV_ASSET(avatar_alice_jpg)
QAV_ASSET(avatar_bob_jpg)

namespace qav {

namespace {

// The number of seconds in a day, used to backdate users, wallets and the campaign.
constexpr int64_t kDay = 86400;

// Opens the file in binary mode and truncates it, so any earlier content is replaced.
void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Files go under media/<id>/, where id is 16 hex digits from 8 random bytes. An empty file_name
// makes a text post whose body is the description; otherwise the bytes go to file.<ext>, with the
// extension chosen by kind_of. Zips get a download record holding the counts from read_zip_info,
// or 0 for each if it reads nothing. created_at is moved back by age_hours: 70 hours is 252,000
// seconds.
std::string add_seed(Node& node, int64_t owner, const DemoSeed& d) {
  std::string id = random_hex(8);
  fs::path dir = node.media_dir / id;
  fs::create_directories(dir);
  bool is_text = std::string_view(d.file_name).empty();
  Kind k = is_text ? Kind{"text", "text", "txt"} : kind_of(d.file_name);
  std::string file, download, thumb;
  if (!is_text) {
    file = "file." + k.ext;
    write_file(dir / file, d.bytes);
  }
  if (!d.thumb.empty()) {
    thumb = "thumb.jpg";
    write_file(dir / thumb, d.thumb);
  }
  if (k.kind == "zip") {
    auto info = read_zip_info(dir / file);
    download = json{{"name", d.file_name}, {"size", d.bytes.size()}, {"files", info ? info->files : 0},
                    {"programs", info ? info->programs : 0}, {"sha256", sha256_hex(d.bytes)}}.dump();
  }
  // Only exclusive videos get a teaser, a 5-second clip written to teaser_dir/<id>.mp4. The teaser
  // column stores make_teaser's result, while teaser_seconds is stored as 5 either way.
  bool teaser = d.exclusive && k.kind == "video" && make_teaser(dir / file, node.teaser_dir / (id + ".mp4"), 5);
  // Text posts take their size and sha256 from the description; file posts take them from the file
  // bytes.
  std::string_view content = is_text ? std::string_view(d.description) : d.bytes;
  // Zip downloads are old enough that their simulated scan has finished.
  node.db.q("INSERT INTO seeds (id, owner_id, title, description, tags, kind, content_type, is_text, file, file_name,"
            " file_size, sha256, thumb, teaser, teaser_seconds, exclusive, download, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 5, ?, ?, ?)",
            id, owner, d.title, d.description, d.tags, k.kind, k.content_type, is_text, file,
            is_text ? "" : d.file_name, static_cast<int64_t>(content.size()), sha256_hex(content), thumb, teaser,
            d.exclusive, download, now() - d.age_hours * 3600).run();
  return id;
}

namespace {

int64_t add_user(Node& node, const char* name, const char* first, const char* bio, std::string_view avatar,
                 bool verified) {
  static const std::string hash = hash_password(node.opt.demo_password);
  int64_t id = create_user(node.db, name, hash, std::string(name) + "@example.test");
  new_recovery_code(node.db, id);
  std::string avatar_name;
  if (!avatar.empty()) {
    avatar_name = random_hex(12) + ".jpg";
    write_file(node.avatar_dir / avatar_name, avatar);
  }
  node.db.q("UPDATE users SET first_name = ?, bio = ?, avatar = ?, created_at = ? WHERE id = ?", first, bio,
            avatar_name, now() - 30 * kDay, id).run();
  if (verified) node.db.q("UPDATE users SET phone_verified = 1 WHERE id = ?", id).run();
  return id;
}

// The wallet starts at the schema's default balance of 0 and is dated 20 days back.
std::string add_wallet(Node& node, int64_t owner, const char* name) {
  std::string id = new_wallet_id();
  node.db.q("INSERT INTO wallets (id, owner_id, name, created_at) VALUES (?, ?, ?, ?)", id, owner, name,
            now() - 20 * kDay).run();
  return id;
}

// The comment is backdated by age_hours; for example, 69 hours is 248,400 seconds before now.
void comment(Node& node, const std::string& seed, int64_t user, const char* text, int64_t age_hours) {
  node.db.q("INSERT INTO comments (seed_id, user_id, text, created_at) VALUES (?, ?, ?, ?)", seed, user, text,
            now() - age_hours * 3600).run();
}

// Records one play, raises the seed's views and earnings, and pays kViewRewardCents from the
// treasury to the creator's wallet. plays is keyed by seed and user, so recording the same viewer
// twice would throw.
void view(Node& node, const std::string& seed, int64_t viewer, const std::string& creator_wallet) {
  node.db.q("INSERT INTO plays (seed_id, user_id) VALUES (?, ?)", seed, viewer).run();
  node.db.q("UPDATE seeds SET views = views + 1, earned_cents = earned_cents + ? WHERE id = ?", kViewRewardCents, seed)
      .run();
  record_tx(node.db, kTreasury, creator_wallet, kViewRewardCents, "View reward", "REWARD");
}

}  // namespace

// Runs only on a database with no users, so it loads at most once. All inserts share one
// transaction, so an exception leaves no demo rows, though any files already written stay on disk.
void load_demo(Node& node) {
  if (*node.db.scalar("SELECT COUNT(*) FROM users") > 0) return;
  Tx tx(node.db);
  int64_t alice = add_user(node, "alice", "Alice", "Makes short films and 3D things.", asset_avatar_alice_jpg(), true);
  int64_t bob = add_user(node, "bob", "Bob", "Sound, code and the odd download.", asset_avatar_bob_jpg(), true);
  int64_t carol = add_user(node, "carol", "Carol", "Just looking around.", {}, false);
  // Carol follows both Alice and Bob, and Alice and Bob follow each other.
  for (auto [a, b] : {std::pair{carol, alice}, {carol, bob}, {alice, bob}, {bob, alice}})
    node.db.q("INSERT INTO follows (follower, followee) VALUES (?, ?)", a, b).run();

  std::string hello = add_seed(node, alice, {"Hello, QAV!", "Hello, QAV!\nThis is the local test node. Everything here is demo content.",
                                             R"(["hello","demo"])", "", {}, {}, false, 70});
  std::string image = add_seed(node, alice, {"Sunrise", "Colours of an early morning.", R"(["photo","sky"])",
                                             "sunrise.jpg", asset_sunrise_jpg(), {}, false, 60});
  std::string video = add_seed(node, bob, {"Test pattern", "Six seconds of colour bars and a tone.",
                                           R"(["video","test"])", "test-pattern.mp4", asset_clip_mp4(),
                                           asset_clip_thumb_jpg(), false, 50});
  std::string audio = add_seed(node, bob, {"A 330 Hz tone", "Four seconds of E4.", R"(["audio"])", "tone.ogg",
                                           asset_tone_ogg(), {}, false, 40});
  std::string model = add_seed(node, alice, {"Blue cube", "A unit cube in glTF. Drag to turn it.", R"(["3d"])",
                                             "cube.glb", asset_cube_glb(), {}, false, 30});
  std::string kit = add_seed(node, bob, {"Starter kit", "A small zip download with a readme and a script.",
                                         R"(["download"])", "starter-kit.zip", asset_starter_kit_zip(), {}, false, 20});
  add_seed(node, alice, {"Behind the scenes", "The full clip is for QAV accounts.", R"(["exclusive"])",
                         "behind-the-scenes.mp4", asset_clip_mp4(), asset_clip_thumb_jpg(), true, 10});
  add_seed(node, bob, {"Members-only notes", "Notes for QAV accounts only.\nThe mixing trick: less is more.",
                       R"(["exclusive"])", "", {}, {}, true, 5});
  // In the schema's coding, bonus_state 1 means pending.
  node.db.q("UPDATE users SET bonus_state = 1 WHERE id IN (?, ?)", alice, bob).run();

  comment(node, hello, bob, "Welcome! Good to see the node running.", 69);
  comment(node, hello, carol, "Hi from Carol.", 68);
  comment(node, video, alice, "Classic colour bars.", 45);
  comment(node, kit, carol, "Downloading now, thanks.", 18);
  for (auto [u, s] : {std::pair{bob, hello}, {carol, hello}, {carol, image}, {alice, video}, {carol, video},
                      {alice, audio}, {carol, model}})
    node.db.q("INSERT INTO likes (user_id, seed_id) VALUES (?, ?)", u, s).run();
  node.db.q("INSERT INTO bookmarks (user_id, seed_id, created_at) VALUES (?, ?, ?)", carol, kit, now()).run();

  // The wallets are made before the views below, because each view pays into the creator's wallet.
  std::string alice_wallet = add_wallet(node, alice, "main");
  std::string bob_wallet = add_wallet(node, bob, "main");
  settle_rewards(node.db, alice);
  settle_rewards(node.db, bob);
  view(node, video, alice, bob_wallet);
  view(node, video, carol, bob_wallet);
  view(node, image, carol, alice_wallet);
  view(node, model, bob, alice_wallet);
  // The digit separators are only for reading: 12'50 is 1,250 cents (12.50) and 3'00 is 300 cents.
  record_tx(node.db, alice_wallet, bob_wallet, 12'50, "Thanks for the starter kit", "TRANSFER");
  record_tx(node.db, bob_wallet, alice_wallet, 3'00, "Coffee", "TRANSFER");

  // Alice promotes her sunrise photo.
  record_tx(node.db, alice_wallet, kAdEscrow, 20'00, "Ad budget", "AD_BUDGET");
  // The 2,000-cent budget matches the 20'00 just moved to escrow. The campaign started a day ago
  // and ends in six days; its status, spending and views keep their schema defaults.
  node.db.q("INSERT INTO campaigns (owner_id, seed_id, wallet_id, budget_cents, max_cpm_cents, created_at, ends_at)"
            " VALUES (?, ?, ?, 2000, 1500, ?, ?)", alice, image, alice_wallet, now() - kDay, now() + 6 * kDay).run();
  tx.commit();
  // Written to stderr so whoever starts the node can see the demo password.
  std::cerr << "demo content loaded: users alice, bob and carol (password " << node.opt.demo_password << ")\n";
}

}  // namespace qav
