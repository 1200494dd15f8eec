// POST /seeds/upload: a multipart form streamed to disk, turned into a seed.
#include "crypto.hpp"
#include "form.hpp"
#include "images.hpp"
#include "kinds.hpp"
#include "ledger.hpp"
#include "seeds.hpp"
#include "teaser.hpp"
#include "zipinfo.hpp"

#include <fstream>
#include <sstream>

namespace qav {

namespace {

// Size caps for the post.txt text upload and the optional thumbnail; other files take their limits
// from their kind.
constexpr uint64_t kTextPostLimit = 1 * kMiB;
constexpr uint64_t kThumbLimit = 10 * kMiB;
constexpr const char* kTextPostName = "post.txt";

struct Fields {
  std::string title, description, tags;
  bool exclusive = false;
  int teaser_seconds = 5;
};

// Validates the non-file form members; title and description are trimmed and limited in UTF-8
// characters, and the first invalid member ends the check with its error.
std::expected<Fields, Error> read_fields(const Form& f) {
  Fields out;
  out.title = trim(f.get("title").value_or(""));
  out.description = trim(f.get("description").value_or(""));
  std::string tags = f.get("tags").value_or("");
  if (!valid_utf8(out.title) || utf8_len(out.title) > 300) return invalid("title", "must be at most 300 characters");
  if (!valid_utf8(out.description) || utf8_len(out.description) > 20000)
    return invalid("description", "must be at most 20000 characters");
  if (!valid_utf8(tags) || utf8_len(tags) > 1000) return invalid("tags", "must be at most 1000 characters");
  out.tags = json(split_tags(tags)).dump();
  // Example: " On " becomes "on" and sets exclusive; an empty or missing value means not
  // exclusive; "yes" is rejected.
  std::string ex = lower(trim(f.get("exclusive").value_or("false")));
  if (ex == "true" || ex == "1" || ex == "on") out.exclusive = true;
  else if (ex != "false" && ex != "0" && ex != "off" && !ex.empty()) return invalid("exclusive", "must be true or false");
  if (auto ts = f.get("teaser_seconds")) {
    std::string t = trim(*ts);
    // At most three digits keeps std::stoi in range; "007" passes as 7, while "061" is rejected as
    // over 60.
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) < 1 ||
        std::stoi(t) > 60)
      return invalid("teaser_seconds", "must be a whole number from 1 to 60");
    out.teaser_seconds = std::stoi(t);
  }
  return out;
}

std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  if (!valid_utf8(s)) return std::nullopt;
  return s;
}

// A file name safe to show back to people: no path, no control characters.
std::string display_name(std::string_view name) {
  // Example: "C:\docs\a.zip" and "docs/a.zip" both become "a.zip"; a name left empty falls back to
  // download.zip.
  auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  std::string out;
  for (char ch : name)
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) out += ch;
  if (!valid_utf8(out) || out.empty()) return "download.zip";
  return out.substr(0, 200);
}

json share_record(const std::string& base, const std::string& id, const std::string& title) {
  std::string url = base + "/p/" + id;
  std::string text = title.empty() ? "New on QAV" : title;
  return {{"text", text},
          {"url", url},
          {"x", "https://x.com/intent/post?text=" + url_encode(text) + "&url=" + url_encode(url)},
          {"linkedin", "https://www.linkedin.com/sharing/share-offsite/?url=" + url_encode(url)},
          {"substack", "https://substack.com/notes"}};
}

FormRules upload_rules() {
  FormRules rules;
  // The thumbnail part is capped at kThumbLimit, a file part named post.txt at kTextPostLimit and
  // other file parts by the limit of the kind their name maps to; any other part gets nullopt.
  rules.file_limit = [](const std::string& part, const std::string& filename) -> std::optional<uint64_t> {
    if (part == "thumbnail") return kThumbLimit;
    if (part != "file") return std::nullopt;
    if (filename == kTextPostName) return kTextPostLimit;
    return limit_for(kind_of(filename));
  };
  // The message matches whichever limit file_limit applied to that part.
  rules.too_big = [](const std::string& part, const std::string& filename) -> std::string {
    if (part == "thumbnail") return "The thumbnail is too big (10 MB at most).";
    if (filename == kTextPostName) return "Text posts can be up to 1 MB.";
    return too_big_text(kind_of(filename));
  };
  return rules;
}

// Everything gathered about an upload before it is written to the seeds table; file stays empty
// for text posts, whose content goes into description.
struct NewSeed {
  std::string id;
  Kind kind;
  Fields fields;
  bool is_text = false;
  std::string file, file_name, sha256, thumb, download;
  uint64_t size = 0;
  bool teaser = false;
};

// Moves the uploaded files into the seed's folder and fills in what the
// files tell (text, zip directory, teaser). Runs without the lock.
std::expected<void, Error> place_files(Node& node, Form& form, NewSeed& s) {
  // upload has already checked that a file part exists, so at() does not throw here.
  FilePart& fp = form.files.at("file");
  fs::path dir = node.media_dir / s.id;
  fs::create_directories(dir);
  s.sha256 = fp.sha256;
  s.size = fp.size;
  s.file_name = display_name(fp.filename);
  // A text post's file is read in place and never committed to the seed folder; its content
  // replaces any description sent, and the title defaults to its first line.
  if (s.is_text) {
    auto text = read_text(fp.file.path());
    if (!text) return std::unexpected(invalid("file", "a text post must be UTF-8 text").error());
    s.fields.description = trim(*text);
    if (s.fields.title.empty()) s.fields.title = first_line(s.fields.description);
  } else {
    // Files are stored under a fixed name plus the kind's extension, never under the name the
    // client sent.
    s.file = s.kind.ext.empty() ? "file" : "file." + s.kind.ext;
    if (!fp.file.commit(dir / s.file)) return std::unexpected(Error{500, "The node could not store the file."});
  }
  // Reads the stored archive's directory to record its file list and programs alongside its name,
  // size and hash.
  if (s.kind.kind == "zip") {
    auto info = read_zip_info(dir / s.file);
    if (!info) return std::unexpected(invalid("file", "is not a readable zip archive").error());
    s.download = json{{"name", s.file_name}, {"size", s.size}, {"files", info->files},
                      {"programs", info->programs}, {"sha256", s.sha256}}.dump();
  }
  if (auto t = form.files.find("thumbnail"); t != form.files.end()) {
    std::string type = sniff_image(t->second.file.path());
    // A thumbnail that is not an image is dropped rather than failing the post.
    if ((type == "jpg" || type == "png") && t->second.file.commit(dir / ("thumb." + type))) s.thumb = "thumb." + type;
  }
  // Only exclusive videos get a teaser; a failed teaser leaves teaser false without failing the
  // upload.
  if (s.fields.exclusive && s.kind.kind == "video")
    s.teaser = make_teaser(dir / s.file, node.teaser_dir / (s.id + ".mp4"), s.fields.teaser_seconds);
  return {};
}

// Stores the seed and settles the first-post bonus; returns the bonus members.
json store_seed(Node& node, const User& me, const NewSeed& s) {
  Db& db = node.db;
  Tx tx(db);
  // Checked before the insert below, so first is true only for the user's first seed.
  bool first = !db.scalar("SELECT 1 FROM seeds WHERE owner_id = ?", me.id);
  // A seed with the same content hash by another user marks this one as a repost of the earliest
  // such owner, rowid breaking ties between equal created_at values.
  auto repost = db.q("SELECT u.username FROM seeds s JOIN users u ON u.id = s.owner_id "
                     "WHERE s.sha256 = ? AND s.owner_id != ? ORDER BY s.created_at, s.rowid LIMIT 1",
                     s.sha256, me.id);
  std::string repost_of = repost.step() ? repost.s(0) : "";
  db.q("INSERT INTO seeds (id, owner_id, title, description, tags, kind, content_type, is_text, file, file_name,"
       " file_size, sha256, thumb, teaser, teaser_seconds, exclusive, download, repost_of, created_at)"
       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       s.id, me.id, s.fields.title, s.fields.description, s.fields.tags, s.kind.kind,
       s.is_text ? "text" : s.kind.content_type, s.is_text, s.file, s.file_name, static_cast<int64_t>(s.size),
       s.sha256, s.thumb, s.teaser, s.fields.teaser_seconds, s.fields.exclusive, s.download, repost_of, now())
      .run();
  auto wallet = first_wallet(db, me.id);
  json extra = {{"rewards_enabled", wallet.has_value()}};
  if (first) {
    // The bonus_state = 0 condition moves the flag from 0 to 1 only once, before settle_rewards
    // decides what can be paid.
    db.q("UPDATE users SET bonus_state = 1 WHERE id = ? AND bonus_state = 0", me.id).run();
    Paid paid = settle_rewards(db, me.id);
    if (paid.bonus) extra["first_post_bonus"] = coins(paid.bonus);
    else extra["first_post_bonus_pending"] = true;
  }
  tx.commit();
  return extra;
}

Result upload(Ctx& c, const httplib::ContentReader& reader) {
  // Checked before the body is read, so a refused user's upload is never streamed to disk.
  if (c.node.opt.phone_required && !c.me().phone_verified)
    return fail(403, "Verify your phone number to post on this node.");
  auto form = read_form(c, reader, upload_rules());
  if (!form) return std::unexpected(form.error());
  if (!form->files.contains("file")) return invalid("file", "field required");
  auto fields = read_fields(*form);
  if (!fields) return std::unexpected(fields.error());
  NewSeed s;
  s.id = random_hex(8);
  s.fields = *fields;
  s.is_text = form->files.at("file").filename == kTextPostName;
  s.kind = s.is_text ? Kind{"text", "text", "txt"} : kind_of(form->files.at("file").filename);
  // File work runs before the lock is taken; on any failure the seed's folder and whatever was
  // placed in it are removed.
  if (auto placed = place_files(c.node, *form, s); !placed) {
    std::error_code ec;
    fs::remove_all(c.node.media_dir / s.id, ec);
    return std::unexpected(placed.error());
  }
  // The lock covers both the insert and the read-back, so seed_json finds the seed just stored.
  auto lk = c.node.lock();
  json extra = store_seed(c.node, c.me(), s);
  json seed = *seed_json(c.node, s.id, viewer_of(c));
  seed.update(extra);
  // share holds ready-made links to the new post's public page.
  seed["share"] = share_record(base_url(c.req, c.node.opt.host, c.node.opt.port), s.id, s.fields.title);
  return seed;
}

}  // namespace

void register_uploads(Router& r) { r.post_stream("/seeds/upload", Auth::required, upload); }

}  // namespace qav
