// Media files: seed files, thumbnails, teasers and avatars, served with
// byte ranges so players can seek; and the public /p/{id} share page.
#include "images.hpp"
#include "kinds.hpp"
#include "media_hooks.hpp"
#include "seeds.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

namespace qav {

namespace {

// Inclusive byte offsets; first > last is the marker for a range that cannot be satisfied.
struct ByteRange {
  uint64_t first, last;
};

// The single byte range asked for. nullopt: serve the whole file (no Range,
// several ranges, or a form we do not honour); a range with first > last:
// not satisfiable.
std::optional<ByteRange> wanted_range(const std::string& header, uint64_t size) {
  // Only a single "bytes=A-B" matches, with at most 19 digits on each side so stoull stays within
  // uint64. A comma-separated list fails the match, and the whole file is sent.
  static const std::regex re(R"(bytes=(\d{0,19})-(\d{0,19}))");
  std::smatch m;
  if (header.empty() || !std::regex_match(header, m, re)) return std::nullopt;
  std::string a = m[1].str(), b = m[2].str();
  if (a.empty() && b.empty()) return std::nullopt;
  // Suffix form. For a 1000-byte file, "bytes=-100" gives 900-999, while "bytes=-5000" gives the
  // whole file as 0-999.
  if (a.empty()) {  // the last N bytes
    uint64_t n = std::stoull(b);
    if (n == 0 || size == 0) return ByteRange{1, 0};
    return ByteRange{n >= size ? 0 : size - n, size - 1};
  }
  uint64_t first = std::stoull(a);
  // A start at or past the end cannot be met: "bytes=1000-" on a 1000-byte file gives the {1, 0}
  // marker and then a 416.
  if (first >= size) return ByteRange{1, 0};
  // An end past the file is clamped to the last byte: "bytes=10-5000" on 1000 bytes gives 10-999.
  uint64_t last = b.empty() ? size - 1 : std::min<uint64_t>(std::stoull(b), size - 1);
  // An end before the start, as in "bytes=50-10", is ignored, and the whole file is sent.
  if (last < first) return std::nullopt;
  return ByteRange{first, last};
}

// Builds the plain filename= value of Content-Disposition. Control bytes, non-ASCII bytes
// (negative as char), quotes and backslashes become '_', while filename* carries the full UTF-8
// name.
std::string ascii_name(std::string_view name) {
  std::string out;
  for (char ch : name) out += (ch >= 0x20 && ch < 0x7f && ch != '"' && ch != '\\') ? ch : '_';
  return out;
}

// Marks the reply as written here and streams the file through a content provider. A file that
// cannot be opened or stat'ed becomes a 404.
void serve_file(Ctx& c, const fs::path& path, const std::string& mime, const std::string& attachment = "") {
  c.replied = true;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    send_error(c.res, Error{404, "Not found."});
    return;
  }
  // The descriptor is shared with the provider lambda and is closed only when the last copy of
  // this pointer is dropped.
  auto file = std::shared_ptr<int>(new int(fd), [](int* p) { ::close(*p); delete p; });
  uint64_t size = static_cast<uint64_t>(st.st_size);
  auto range = wanted_range(c.req.get_header_value("Range"), size);
  // cpp-httplib would apply the Range header again on top of ours (without
  // clamping it to the file): we answer ranges ourselves.
  const_cast<httplib::Request&>(c.req).ranges.clear();
  c.res.set_header("Accept-Ranges", "bytes");
  c.res.set_header("X-Content-Type-Options", "nosniff");
  c.res.set_header("Cache-Control", "private, max-age=300");
  if (!attachment.empty())
    c.res.set_header("Content-Disposition", "attachment; filename=\"" + ascii_name(attachment) +
                                                "\"; filename*=UTF-8''" + url_encode(attachment));
  if (range && range->first > range->last) {
    c.res.set_header("Content-Range", "bytes */" + std::to_string(size));
    send_error(c.res, Error{416, "Range not satisfiable."});
    return;
  }
  // Without a range the whole file is sent from offset 0; a range of 10-999 gives start 10 and
  // length 990.
  uint64_t start = range ? range->first : 0, length = range ? range->last - range->first + 1 : size;
  if (range) {
    c.res.status = 206;
    c.res.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" + std::to_string(range->last) +
                                          "/" + std::to_string(size));
  } else {
    c.res.status = 200;
  }
  // Read once per response, so a change to the slow-media hook applies only to later requests.
  auto slow = slow_media();
  c.res.set_content_provider(length, mime, [file, start, slow](size_t offset, size_t len, httplib::DataSink& sink) {
    char buf[256 * 1024];
    size_t most = sizeof buf;
    if (slow) {
      std::this_thread::sleep_for(std::chrono::milliseconds(slow->pause_ms));
      most = std::min(most, slow->chunk);
    }
    // Each call reads at most 256 KiB, or the hook's chunk, at start + offset. A short read just
    // sends fewer bytes; end of file or an error stops the body.
    ssize_t n = ::pread(*file, buf, std::min(len, most), static_cast<off_t>(start + offset));
    if (n <= 0) return false;
    return sink.write(buf, static_cast<size_t>(n));
  });
}

// Unlike extension() in kinds.cpp, keeps the case and takes everything after the last dot.
std::string ext_of(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

Result seed_file(Ctx& c) {
  std::string id = c.arg(1), name = c.arg(2);
  if (!valid_seed_id(id)) return fail(404, "Not found.");
  auto lk = c.node.lock();
  auto s = c.node.db.q("SELECT file, thumb, exclusive, kind, file_name, download, created_at FROM seeds WHERE id = ?", id);
  if (!s.step()) return fail(404, "Not found.");
  std::string file = s.s(0), thumb = s.s(1), kind = s.s(3), file_name = s.s(4), download = s.s(5);
  bool exclusive = s.i(2) != 0;
  int64_t created = s.i(6);
  // The lock is released before the file is sent, so a long download does not hold the node's
  // single lock.
  lk.unlock();
  // The thumbnail skips the signature and scan checks that guard the main file.
  if (!thumb.empty() && name == thumb) {
    serve_file(c, c.node.media_dir / id / thumb, mime_for_ext(ext_of(thumb)));
    return json();
  }
  if (file.empty() || name != file) return fail(404, "Not found.");
  // An exclusive file needs exp and sig values that check_media_signature accepts, or the answer
  // is 403.
  if (exclusive && !check_media_signature(c.node, id, file, c.form("exp").value_or(""), c.form("sig").value_or("")))
    return fail(403, "This is exclusive to the QAV Network.");
  if (!download.empty()) {
    // Only a scan status of "clean" or "unavailable" releases a download; any other status gives
    // 409.
    std::string status = download_json(c.node, id, download, created)["status"];
    if (status != "clean" && status != "unavailable")
      return fail(409, "This download is still being checked for viruses. Try again in a few minutes.");
  }
  // zip and "other" files are sent as attachments under their stored file_name; every other kind
  // is sent without Content-Disposition.
  bool attach = kind == "zip" || kind == "other";
  serve_file(c, c.node.media_dir / id / file, mime_for_ext(ext_of(file)), attach ? file_name : "");
  return json();
}

Result teaser_file(Ctx& c) {
  std::string id = c.arg(1);
  if (!valid_seed_id(id)) return fail(404, "Not found.");
  {
    auto lk = c.node.lock();
    // The teaser is served only when the seed row's teaser column is true; the file name comes
    // from the id alone.
    if (!c.node.db.scalar("SELECT 1 FROM seeds WHERE id = ? AND teaser", id)) return fail(404, "Not found.");
  }
  serve_file(c, c.node.teaser_dir / (id + ".mp4"), "video/mp4");
  return json();
}

Result avatar_file(Ctx& c) {
  std::string name = c.arg(1);
  // No database lookup here: the route pattern allows only 24 hex digits and an image extension as
  // the name.
  serve_file(c, c.node.avatar_dir / name, mime_for_ext(ext_of(name)));
  return json();
}

Result share_page(Ctx& c) {
  std::string id = c.arg(1);
  // The page is built for a default-constructed Viewer, with whatever seed_json returns for it.
  Viewer anon;
  std::optional<json> seed;
  {
    auto lk = c.node.lock();
    if (valid_seed_id(id)) seed = seed_json(c.node, id, anon);
  }
  c.replied = true;
  if (!seed) {
    send_page(c.res, 404, "Not found", "<h1>That post isn't on this node.</h1>");
    return json();
  }
  // An empty title falls back to "A post on QAV" in the heading and "QAV" in the page title. The
  // description is cut to 2000 bytes, and all user text is HTML-escaped.
  std::string title = (*seed)["title"];
  std::string body = "<p class=\"muted\">@" + html_escape((*seed)["owner"].get<std::string>()) + " on QAV</p><h1>" +
                     html_escape(title.empty() ? "A post on QAV" : title) + "</h1>";
  std::string text = (*seed)["description"];
  if (!text.empty()) body += "<p>" + html_escape(text.substr(0, 2000)) + "</p>";
  if ((*seed)["exclusive"].get<bool>()) body += "<p class=\"muted\">Exclusive to the QAV Network.</p>";
  send_page(c.res, 200, title.empty() ? "QAV" : title, body);
  return json();
}

}  // namespace

void register_media(Router& r) {
  // The media name may hold only lower-case letters, digits and dots, 1 to 32 of them.
  r.get(R"(/media/([^/]+)/([a-z0-9.]{1,32}))", Auth::none, seed_file);
  r.get(R"(/teasers/([^/]+)\.mp4)", Auth::none, teaser_file);
  r.get(R"(/avatars/([0-9a-f]{24}\.(?:jpg|png|gif|webp)))", Auth::none, avatar_file);
  r.get(R"(/p/([^/]+))", Auth::none, share_page);
}

}  // namespace qav
