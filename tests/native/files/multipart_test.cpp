// The exact bytes of an upload's body, pulled through the body stream as the HTTP client would.
#include <gtest/gtest.h>

#include <regex>

#include "files/body_stream.hpp"
#include "files/multipart.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

// Pulls the whole body in pieces of at most `piece` bytes. The file's reads here run as soon as
// they are asked for, so "not ready" is only ever the moment before the next chunk.
std::expected<std::string, std::string> drain(files::BodyStream& stream, std::size_t piece = files::upload_chunk) {
    std::string out;
    std::vector<std::uint8_t> buffer(piece);
    // The loop ends on a fill of zero (end of body), on an error, or after 100 not_ready results
    // in a row. Any data resets the idle count, so only an unbroken run of 100 counts as a stall.
    for (int idle = 0; idle < 100;) {
        auto n = stream.fill(buffer);
        if (!n) return std::unexpected(n.error().text);
        // A fill of zero means the stream has finished, so the pieces gathered so far are the
        // whole body.
        if (*n == 0) return out;
        if (*n == files::not_ready) {
            ++idle;
            continue;
        }
        idle = 0;
        out.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    return std::unexpected(std::string("the body stalled"));
}

// Wraps the opened file in a ReadAhead of `length` bytes whose jobs run inline on the calling
// thread, so each read completes before fill is next called.
std::shared_ptr<files::ReadAhead> read_ahead(Harness& h, const fs::path& file, std::uint64_t length) {
    auto open = h.platform->open_read(file);
    EXPECT_TRUE(open);
    auto at_once = [](shell::Work job) { job(); };
    return files::ReadAhead::start(at_once, std::shared_ptr<platform::ReadFile>(std::move(*open)), length);
}

TEST(Multipart, BodyBytesAreExactlyTheForm) {
    auto form = files::FormBuilder("B")
                    .text("title", "Line 1\r\nLine 2")
                    .file("thumbnail", "thumb.jpg", "image/jpeg", shell::Bytes{0xFF, 0x00})
                    .finish("file", "a\\b.txt", "text/plain", 5);
    files::BodyStream stream(form, "hello");
    auto body = drain(stream, 7);  // small pieces cross every segment boundary
    ASSERT_TRUE(body);
    using namespace std::string_literals;
    // The title keeps its CRLF inside the value, and the backslash in "a\b.txt" is doubled in the
    // filename parameter. The s suffix makes the first literal a std::string, so the \x00 byte
    // stays part of the expected text instead of ending it.
    EXPECT_EQ(*body, "--B\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nLine 1\r\nLine 2\r\n"
                                 "--B\r\nContent-Disposition: form-data; name=\"thumbnail\"; filename=\"thumb.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n\r\n\xFF\x00\r\n"s +
                         "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\\\\b.txt\"\r\n"
                         "Content-Type: text/plain\r\n\r\nhello\r\n--B--\r\n");
    // content_length is known before any byte is pulled, and it must match what the stream
    // actually produced.
    EXPECT_EQ(body->size(), form.content_length());
}

TEST(Multipart, BoundariesAreFourRandomHexNumbers) {
    std::string a = files::random_boundary(), b = files::random_boundary();
    // Four groups of sixteen lowercase hex digits joined by hyphens. EXPECT_NE only shows that two
    // draws differ.
    EXPECT_TRUE(std::regex_match(a, std::regex("([0-9a-f]{16}-){3}[0-9a-f]{16}"))) << a;
    EXPECT_NE(a, b);
}

TEST(Multipart, FileNamesLoseLineBreaksAndQuotes) {
    // Quotes and CR/LF are dropped rather than replaced. A name left empty by that, or empty to
    // begin with, becomes upload.bin.
    EXPECT_EQ(files::clean_file_name("a\"b\r\nc.mp4"), "abc.mp4");
    EXPECT_EQ(files::clean_file_name("\"\r\n"), "upload.bin");
    EXPECT_EQ(files::clean_file_name(""), "upload.bin");
}

TEST(BodyStream, NeverSendsMoreOrFewerFileBytesThanDeclared) {
    Harness h;
    auto file = h.dir.write("clip.mp4", "0123456789");
    auto form = files::FormBuilder("B").finish("file", "clip.mp4", "video/mp4", 4);  // the file grew to 10
    std::vector<std::uint64_t> progress;
    // The read-ahead is limited to the declared 4 bytes, so the extra 6 bytes in the file never
    // reach the body.
    files::BodyStream grown(form, read_ahead(h, file, 4), shell::CancelToken(),
                            [&](std::uint64_t sent, std::uint64_t) { progress.push_back(sent); });
    auto body = drain(grown);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), form.content_length());
    // The file part holds exactly "0123", followed directly by the closing boundary.
    EXPECT_NE(body->find("\r\n\r\n0123\r\n--B--"), std::string::npos);
    // The progress callback fired once, with all 4 file bytes.
    EXPECT_EQ(progress, std::vector<std::uint64_t>{4});

    auto longer = files::FormBuilder("B").finish("file", "clip.mp4", "video/mp4", 20);  // the file shrank to 10
    files::BodyStream shrunk(longer, read_ahead(h, file, 20), shell::CancelToken(),
                             [](std::uint64_t, std::uint64_t) {});
    // When the file is shorter than declared, the stream fails with this text rather than sending
    // a short body.
    EXPECT_EQ(drain(shrunk).error(), "the file became shorter while it was being sent");
}

}  // namespace
}  // namespace qav::test
