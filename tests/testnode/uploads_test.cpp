/*
 * Tests uploads to a test node: how the content type follows the file name, zip downloads and
 * their scan state, reposts and the first-post bonus, refused forms, size limits and a streamed 1
 * GiB video. make_zip builds small archives in memory so zip handling can be tested without
 * outside tools. Two tests bypass the fixture's upload helpers. One writes a raw request head
 * through raw_exchange. The other streams a body through an httplib content provider and reads the
 * node's peak memory before and after.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace qav::test {
namespace {

// A zip archive with the given entry names (stored, empty files), built by
// hand so the test needs no zip tool.
std::string make_zip(const std::vector<std::string>& names) {
  // Writes a 16-bit value little-endian, low byte first, as the ZIP format stores integers. u32
  // builds on it, low half first.
  auto u16 = [](std::string& s, uint16_t v) { s += char(v & 255); s += char(v >> 8); };
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
  std::string body, dir;
  for (const auto& n : names) {
    // Each entry's local header starts where the body ends now, and its central directory record
    // must point back to this offset.
    uint32_t offset = body.size();
    // The local header has every size, CRC and date field set to zero, with only the name's length
    // and the name itself. Each entry is therefore stored as an empty file.
    u32(body, 0x04034b50); u16(body, 20); u16(body, 0); u16(body, 0); u32(body, 0); u32(body, 0); u32(body, 0);
    u32(body, 0); u16(body, n.size()); u16(body, 0); body += n;
    // Each central directory record repeats the name and stores the local header offset taken
    // above.
    u32(dir, 0x02014b50); u16(dir, 20); u16(dir, 20); u16(dir, 0); u16(dir, 0); u32(dir, 0); u32(dir, 0);
    u32(dir, 0); u32(dir, 0); u16(dir, n.size()); u16(dir, 0); u16(dir, 0); u16(dir, 0); u16(dir, 0); u32(dir, 0);
    u32(dir, offset); dir += n;
  }
  std::string end;
  // The closing record gives the entry count twice, then the directory's size and its offset. The
  // offset is body.size() because the directory follows the local headers directly.
  u32(end, 0x06054b50); u16(end, 0); u16(end, 0); u16(end, names.size()); u16(end, names.size());
  u32(end, dir.size()); u32(end, body.size()); u16(end, 0);
  return body + dir + end;
}

TEST(Uploads, TheFileNameDecidesTheKind) {
  Node node;
  std::string t = node.signup("abby");
  struct Case {
    const char* name;
    const char* content_type;
  } cases[] = {
      {"a.mp4", "video"}, {"B.MOV", "video"}, {"c.JPG", "image"}, {"d.glb", "3d"},   {"e.ogg", "audio"},
      {"f.md", "text"},   {"g.pdf", "application/pdf"}, {"h", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    // The stored bytes are "bytes of " followed by the name. For example "a.mp4" gives 9 + 5 = 14
    // bytes, which the next check expects as file_size.
    json s = node.post_file(t, c.name, std::string("bytes of ") + c.name);
    EXPECT_EQ(s["content_type"], c.content_type) << c.name;
    EXPECT_EQ(s["file_size"], 9 + std::string(c.name).size());
    ASSERT_TRUE(s.contains("full")) << c.name;
    // Each upload, whatever its kind, can be read back unchanged through its "full" link.
    EXPECT_EQ(node.get(s["full"]).raw, std::string("bytes of ") + c.name);
  }
}

TEST(Uploads, ZipGetsADownloadRecordThatTurnsCleanAfterTheScan) {
  Node node;
  std::string t = node.signup("bart");
  // "kit/" is a directory entry. The expected count of 4 files covers the other four names, and 2
  // of those four are expected to count as programs.
  std::string zip = make_zip({"kit/", "kit/readme.txt", "kit/setup.EXE", "kit/run.sh", "kit/data.csv"});
  json s = node.post_file(t, "My Kit.zip", zip);
  ASSERT_TRUE(s.contains("download"));
  json d = s["download"];
  EXPECT_EQ(d["name"], "My Kit.zip");
  EXPECT_EQ(d["size"], zip.size());
  EXPECT_EQ(d["files"], 4);
  EXPECT_EQ(d["programs"], 2);
  EXPECT_EQ(d["status"], "pending");
  // A SHA-256 digest written in hex is 64 characters.
  EXPECT_EQ(d["sha256"].get<std::string>().size(), 64u);
  // The file is refused with 409 while its scan is pending.
  EXPECT_EQ(node.get(s["full"]).status, 409);  // not while it is being checked
  json later;
  // Polls up to 100 times, 100 ms apart (about 10 seconds), until the status leaves "pending".
  for (int i = 0; i < 100; ++i) {
    later = node.get("/seeds/" + s["id"].get<std::string>()).body["download"];
    if (later["status"] != "pending") break;
    usleep(100000);
  }
  EXPECT_EQ(later["status"], "clean");
  EXPECT_FALSE(later["engine"].get<std::string>().empty());
  Reply file = node.get(s["full"]);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.raw, zip);
  // A clean zip is served as an attachment and comes back byte for byte.
  EXPECT_NE(file.header("Content-Disposition").find("attachment"), std::string::npos);

  // Content that is not a valid archive but is named .zip is refused with 422.
  EXPECT_EQ(node.upload(upload_form("broken.zip", "not a zip at all"), t).status, 422);
}

TEST(Uploads, WithoutAScannerZipsAreUnavailableAtOnce) {
  // With "--no-scanner" there is no pending state. The zip is marked "unavailable" at once and
  // still served.
  Node node({"--no-scanner"});
  std::string t = node.signup("cara");
  json s = node.post_file(t, "a.zip", make_zip({"x.txt"}));
  EXPECT_EQ(s["download"]["status"], "unavailable");
  EXPECT_EQ(node.get(s["full"]).status, 200);
}

TEST(Uploads, RepostsAndFirstPostBonusFollowTheAccount) {
  Node node({"--test-hooks"});
  std::string a = node.signup("dora"), b = node.signup("eli");
  json first = node.post_file(a, "x.png", "same bytes");
  EXPECT_EQ(first["rewards_enabled"], false);
  EXPECT_EQ(first["first_post_bonus_pending"], true);
  EXPECT_FALSE(first.contains("repost_of"));
  // Posting the same bytes again from the same account is not a repost; only another account's
  // copy points back to the first owner.
  EXPECT_FALSE(node.post_file(a, "y.png", "same bytes").contains("repost_of"));  // one's own file again
  json copy = node.post_file(b, "z.png", "same bytes");
  EXPECT_EQ(copy["repost_of"]["owner"], "dora");

  // With a verified phone and a wallet, the bonus is paid with the first post.
  std::string c = node.signup("fay");
  // The phone is verified before the wallet is created, so the wallet starts with the 100 QAV
  // grant.
  node.post_json("/_test/verify", {{"username", "fay"}});
  std::string w = node.post("/wallets/create", {}, c).body["id"];
  json paid = node.post_text(c, "my first post");
  EXPECT_EQ(paid["rewards_enabled"], true);
  EXPECT_DOUBLE_EQ(paid["first_post_bonus"].get<double>(), 10.0);
  // 100 QAV grant plus the 10 QAV bonus is 110 QAV, or 11000 cents.
  EXPECT_EQ(node.get("/wallets/" + w).body["balance_cents"], 11000);
  EXPECT_FALSE(node.post_text(c, "second post").contains("first_post_bonus"));
}

TEST(Uploads, BadFormsAreRefusedWithFieldErrors) {
  Node node;
  std::string t = node.signup("gus");
  httplib::MultipartFormDataItems no_file = {{"title", "x", "", ""}};
  // A refused form's detail names the field at fault. A form without a file part fails on "file".
  EXPECT_EQ(node.upload(no_file, t).detail(), "file");
  EXPECT_EQ(node.upload(upload_form("a.txt", "x", {{"exclusive", "maybe"}}), t).detail(), "exclusive");
  EXPECT_EQ(node.upload(upload_form("a.mp4", "x", {{"exclusive", "true"}, {"teaser_seconds", "0"}}), t).detail(),
            "teaser_seconds");
  EXPECT_EQ(node.upload(upload_form("a.txt", "x", {{"title", std::string(301, 't')}}), t).detail(), "title");
  // One byte past 1 MiB: (1 << 20) + 1 = 1,048,577 bytes for a text post. The node must answer
  // 413.
  Reply big = node.upload(upload_form("post.txt", std::string((1 << 20) + 1, 'x')), t);
  EXPECT_EQ(big.status, 413);
  EXPECT_TRUE(node.get("/seeds/mine", t).body["items"].empty());
  // Nothing of the refused uploads is left behind.
  EXPECT_TRUE(fs::is_empty(node.data() / "tmp"));
}

// Sends only the head of a request and reads the answer: the node must
// refuse a declared size beyond the limit before the body arrives.
TEST(Uploads, ADeclaredSizeBeyondTheLimitIsRefusedBeforeTheBody) {
  Node node;
  std::string t = node.signup("hal");
  struct Case {
    const char* name;
    unsigned long long declared;
  } cases[] = {{"huge.mp4", 9ull << 30}, {"huge.zip", 4100ull << 20}, {"huge.png", 6ull << 30}};
  for (const auto& c : cases) {
    std::string part = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + std::string(c.name) +
                       "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    std::string answer = raw_exchange(
        node.port(), "POST /seeds/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + t +
                         "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                         std::to_string(c.declared) + "\r\n\r\n" + part + std::string(4096, 'z'));
    // rfind(..., 0) == 0 checks that the answer starts with the 413 status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << c.name << ": " << answer;
    EXPECT_NE(answer.find("too big"), std::string::npos) << answer;
  }
}

// Streams a 1 GiB video through the node and checks that its peak memory
// grew by far less than the file: the body goes to disk as it arrives.
TEST(Uploads, OneGibibyteIsStreamedToDiskWithBoundedMemory) {
  Node node;
  std::string t = node.signup("ida");
  const uint64_t size = 1ull << 30;
  const std::string boundary = "qavtestboundary7d1e";
  std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nBig one\r\n--" +
                     boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.mp4\"\r\n" +
                     "Content-Type: video/mp4\r\n\r\n";
  std::string tail = "\r\n--" + boundary + "--\r\n";
  std::string chunk(1 << 20, '\0');
  // Gives the bytes a pattern that depends on their position, so a range read from the wrong
  // offset would not match.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 131) ^ (i >> 8));

  // Peak memory is read before and after the upload, and only the growth is compared.
  long before = node.vm_hwm_kb();
  uint64_t total = head.size() + size + tail.size();
  auto cli = node.client();
  auto res = cli.Post(
      "/seeds/upload", {{"Authorization", "Bearer " + t}}, total,
      [&](size_t offset, size_t length, httplib::DataSink& sink) {
        // Hand over at most one piece (head, a slice of the body, or tail).
        if (offset < head.size()) return sink.write(head.data() + offset, std::min(length, head.size() - offset));
        uint64_t body_off = offset - head.size();
        if (body_off < size) {
          // The body repeats chunk every 1 MiB. For example, body offset (1 << 20) + 5 starts at
          // chunk[5].
          size_t at = body_off % chunk.size();
          // The write is capped by what httplib asked for, by the rest of the chunk and by the
          // rest of the body. It therefore never spans two copies of the chunk or runs into the
          // tail.
          size_t n = std::min<uint64_t>({length, chunk.size() - at, size - body_off});
          return sink.write(chunk.data() + at, n);
        }
        size_t tail_off = body_off - size;
        return sink.write(tail.data() + tail_off, std::min(length, tail.size() - tail_off));
      },
      "multipart/form-data; boundary=" + boundary);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  ASSERT_EQ(res->status, 200) << res->body;
  json seed = json::parse(res->body);
  EXPECT_EQ(seed["file_size"], size);
  EXPECT_EQ(seed["content_type"], "video");
  long after = node.vm_hwm_kb();
  // 64 * 1024 KiB is 64 MiB, a sixteenth of the 1 GiB file.
  EXPECT_LT(after - before, 64 * 1024) << "peak memory grew by " << (after - before) << " KiB";

  fs::path stored = node.data() / "media" / seed["id"].get<std::string>() / "file.mp4";
  EXPECT_EQ(fs::file_size(stored), size);
  // Every part of the body arrived where it belongs: sample it through ranges.
  for (uint64_t at : {uint64_t(0), uint64_t(12345), size / 2 + 777, size - 4096}) {
    // The range is inclusive, so at to at + 4095 is 4096 bytes, and the node must answer 206
    // Partial Content.
    Reply r = node.get(seed["full"], "", {{"Range", "bytes=" + std::to_string(at) + "-" + std::to_string(at + 4095)}});
    ASSERT_EQ(r.status, 206);
    std::string want;
    for (uint64_t i = at; i < at + 4096; ++i) want += chunk[i % chunk.size()];
    EXPECT_EQ(r.raw, want) << "at " << at;
  }
}

}  // namespace
}  // namespace qav::test
