/*
 * Checks how the node serves uploaded files: byte ranges, content types and sniffing headers,
 * thumbnails and avatars, and encoded ../ paths.
 */
#include "fixture.hpp"

#include <gtest/gtest.h>

namespace qav::test {
namespace {

TEST(Media, RangesAreAnsweredExactly) {
  Node node;
  std::string t = node.signup("jade");
  std::string bytes;
  // 1000 bytes cycling from a to z make the byte at every offset predictable.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::string full = node.post_file(t, "clip.mp4", bytes)["full"];
  struct Case {
    const char* range;
    int status;
    const char* content_range;
    size_t first, length;
  } cases[] = {
      {"", 200, "", 0, 1000},
      {"bytes=0-9", 206, "bytes 0-9/1000", 0, 10},
      {"bytes=990-", 206, "bytes 990-999/1000", 990, 10},
      {"bytes=-5", 206, "bytes 995-999/1000", 995, 5},
      {"bytes=995-2000", 206, "bytes 995-999/1000", 995, 5},    // end clamped to the file
      {"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},        // suffix longer than the file
      {"bytes=1000-1005", 416, "bytes */1000", 0, 0},           // starts past the end
  };
  // bytes=-5 asks for the last five bytes, 995 to 999, while bytes=-5000 is longer than the file
  // and returns all 1000.
  for (const auto& c : cases) {
    httplib::Headers h;
    // An empty range means no Range header is sent, which should give a plain 200.
    if (*c.range) h.emplace("Range", c.range);
    Reply r = node.get(full, "", h);
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.header("Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
    // The body of a 416 is not compared.
    if (c.status != 416) EXPECT_EQ(r.raw, bytes.substr(c.first, c.length)) << c.range;
  }
}

TEST(Media, ContentTypesFollowTheFile) {
  Node node;
  std::string t = node.signup("kurt");
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {{"a.mp4", "video/mp4"}, {"b.webm", "video/webm"}, {"c.jpg", "image/jpeg"},
               {"d.glb", "model/gltf-binary"}, {"e.mp3", "audio/mpeg"}, {"f.html", "application/octet-stream"}};
  for (const auto& c : cases) {
    Reply r = node.get(node.post_file(t, c.name, "data")["full"]);
    // The type depends on the name's extension, .html gets octet-stream, and every reply carries
    // nosniff.
    EXPECT_EQ(r.header("Content-Type"), c.type) << c.name;
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
  }
  // An HTML upload is also marked as an attachment.
  EXPECT_NE(node.get(node.post_file(t, "g.html", "<script>")["full"]).header("Content-Disposition").find("attachment"),
            std::string::npos);
}

TEST(Media, ThumbnailsAndAvatarsAreStoredAndServed) {
  Node node;
  std::string t = node.signup("lena");
  // 204 bytes: four fixed leading bytes followed by 200 filler bytes.
  std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'j');
  auto items = upload_form("v.mp4", "video bytes");
  items.push_back({"thumbnail", jpeg, "thumb.jpg", "image/jpeg"});
  json seed = node.upload(items, t).body;
  ASSERT_TRUE(seed.contains("thumb"));
  Reply thumb = node.get(seed["thumb"]);
  EXPECT_EQ(thumb.raw, jpeg);
  EXPECT_EQ(thumb.header("Content-Type"), "image/jpeg");

  auto c = node.client();
  httplib::MultipartFormDataItems avatar = {{"avatar", jpeg, "avatar.jpg", "image/jpeg"}};
  // The avatar goes through the bare client because Node::upload always posts to /seeds/upload.
  auto res = c.Post("/users/me/avatar", {{"Authorization", "Bearer " + t}}, avatar);
  ASSERT_EQ(res->status, 200) << res->body;
  std::string path = node.get("/users/me", t).body["avatar"];
  EXPECT_EQ(node.get(path).raw, jpeg);
  // lena's video is the only seed, so feed item 0 carries her avatar path.
  EXPECT_EQ(node.get("/feed").body["items"][0]["owner_avatar"], path);
  httplib::MultipartFormDataItems not_image = {{"avatar", "<svg/>", "a.svg", "image/svg+xml"}};
  // An SVG avatar is refused with 422.
  EXPECT_EQ(c.Post("/users/me/avatar", {{"Authorization", "Bearer " + t}}, not_image)->status, 422);
  // Encoded ../ segments in avatar and media paths answer 404.
  EXPECT_EQ(node.get("/avatars/..%2Fnode.sqlite3").status, 404);
  EXPECT_EQ(node.get("/media/" + seed["id"].get<std::string>() + "/..%2F..%2Fnode.sqlite3").status, 404);
}

}  // namespace
}  // namespace qav::test
