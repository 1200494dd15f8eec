// upload_seed against a real HTTP server on 127.0.0.1 that records the bytes it receives.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <regex>
#include <thread>

#include "files/raw_server.hpp"
#include "files/read_ahead.hpp"
#include "files/support.hpp"
#include "files/upload_limits.hpp"
#include "platform/text.hpp"

namespace qav::test {
namespace {

// One form field as the server parsed it; file_name and content_type stay empty for plain fields,
// so expected lists can be written as literals and compared with the defaulted ==.
struct Part {
    std::string name, file_name, content_type, content;
    bool operator==(const Part&) const = default;
};

// One POST as the node recorded it, with its parts in the order they arrived on the wire.
struct Received {
    std::string path;
    httplib::Headers headers;
    std::vector<Part> parts;
    // An absent header reads as the empty string, so a test checks that a header was not sent by
    // comparing with "".
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // Field names in form order, used to check which of the optional fields were sent.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& part : parts) out.push_back(part.name);
        return out;
    }
};

// A node that records every upload part by part, as it streams in, and answers with a chosen
// status. (The server parses multipart bodies itself; the exact byte layout is checked against
// the body stream in multipart_test.cpp and by the Content-Length here.)
class RecordingNode {
public:
    // The handler takes every path; the server binds a free port on loopback and listens on its
    // own thread, and the constructor waits until it runs, so the first request cannot arrive
    // before the node is ready.
    RecordingNode() {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
            // Parts start empty and are filled while the body streams in, not after it is whole.
            Received r{req.path, req.headers, {}};
            reader(
                [&](const httplib::MultipartFormData& header) {
                    // Each part header opens a new Part, and the content callback appends to the
                    // last one, so content chunks always land in the part whose header came just
                    // before them.
                    r.parts.push_back({header.name, header.filename, header.content_type, {}});
                    return true;
                },
                [&](const char* data, std::size_t n) {
                    r.parts.back().content.append(data, n);
                    return true;
                });
            // The handler runs on server threads while the test calls received(), so only the
            // shared list and the answer settings are touched under the lock.
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(r));
            // status, answer and break_body are read when a request arrives, so a test may change
            // them after construction as long as it does so before it posts.
            res.status = status;
            if (!break_body) {
                res.set_content(answer, "application/json");
                return;
            }
            // Announces the whole answer, sends its first bytes, then drops the connection.
            res.set_content_provider(answer.size(), "application/json",
                                     [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         // Only 3 bytes of the announced length are written, and
                                         // returning false ends the response short; the client
                                         // then has its status but a broken body.
                                         sink.write(answer.data(), 3);
                                         return false;
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingNode() {
        // stop() makes listen_after_bind return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // The defaults every test gets unless it sets its own: a created status with a small JSON
    // answer.
    int status = 201;
    std::string answer = R"({"id":"s1"})";
    bool break_body = false;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
};

// The most a file is read ahead of what has been sent.
constexpr std::uint64_t read_ahead = files::ReadAhead::chunks * files::ReadAhead::chunk;

// Neither text nor fileId is set, so each test chooses what is uploaded; onProgress names channel
// 1, whose messages the harness sink records.
nlohmann::json upload_args(const std::string& base_url) {
    return {{"uploadId", "u1"},     {"baseUrl", base_url},   {"token", "tok-123"}, {"fileId", nullptr},
            {"text", nullptr},      {"title", "T"},          {"description", "D"}, {"tags", "a,b"},
            {"exclusive", false},   {"teaserSeconds", nullptr}, {"thumbnail", nullptr},
            {"onProgress", "qav-channel:1"}};
}

// The boundary must be four groups of 16 hex digits joined by hyphens (67 characters); on a
// mismatch the expectation fails but an empty boundary is returned, so the rest of the test still
// reports.
std::string boundary_of(const Received& r) {
    std::smatch m;
    std::string type = r.header("Content-Type");
    EXPECT_TRUE(std::regex_match(type, m, std::regex("multipart/form-data; boundary=(([0-9a-f]{16}-){3}[0-9a-f]{16})")))
        << type;
    return m.size() > 1 ? m[1].str() : "";
}

// The length of the form as the wire must carry it.
std::size_t form_length(const std::string& boundary, const std::vector<Part>& parts) {
    // Each part is "--", the boundary and CRLF, then the disposition line with its name and CRLF;
    // file parts add the filename attribute and a Content-Type line; then a blank CRLF, the
    // content and a closing CRLF.
    std::size_t n = 0;
    for (const auto& p : parts) {
        // With a 67-character boundary, the field title="T" counts 2+67+2+39+5+2 here and 2+1+2
        // below, 122 bytes in all.
        n += 2 + boundary.size() + 2 + std::string("Content-Disposition: form-data; name=\"\"").size() + p.name.size() + 2;
        if (!p.file_name.empty())
            n += std::string("; filename=\"\"").size() + p.file_name.size() + std::string("Content-Type: \r\n").size() +
                 p.content_type.size();
        n += 2 + p.content.size() + 2;
    }
    // The closing line is "--", the boundary, "--" and CRLF.
    return n + 2 + boundary.size() + 4;
}

TEST(UploadSeed, TextPostSendsTheExactFormWithLengthAndNoChunking) {
    Harness h;
    RecordingNode node;
    // The slashes at the end of the base URL must not reach the path checked below.
    auto args = upload_args(node.url() + "//");
    args["text"] = "hello";
    args["thumbnail"] = nlohmann::json::array({0xFF, 0xD8, 0x00});
    args["exclusive"] = true;
    args["teaserSeconds"] = 10;
    EXPECT_EQ(h.json("upload_seed", args), (nlohmann::json{{"status", 201}, {"body", R"({"id":"s1"})"}}));

    auto received = node.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& r = received[0];
    std::string b = boundary_of(r);
    std::vector<Part> expected = {{"title", "", "", "T"},
                                  {"description", "", "", "D"},
                                  {"tags", "", "", "a,b"},
                                  {"exclusive", "", "", "true"},
                                  {"teaser_seconds", "", "", "10"},
                                  {"thumbnail", "thumb.jpg", "image/jpeg", std::string("\xFF\xD8\x00", 3)},
                                  {"file", "post.txt", "text/plain", "hello"}};
    // Fields come first in a fixed order, then the thumbnail, and the file part always last.
    EXPECT_EQ(r.parts, expected);
    EXPECT_EQ(r.path, "/seeds/upload");
    // The exact length with no Transfer-Encoding and no Expect means the body goes out in one
    // request of known size, without chunking or a wait for 100-continue.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(form_length(b, expected)));
    EXPECT_EQ(r.header("Transfer-Encoding"), "");
    EXPECT_EQ(r.header("Expect"), "");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-123");
    // A text post reports 0 of its 5 bytes before sending and 5 of 5 once the node has answered.
    EXPECT_EQ(h.sink->messages(), (std::vector<nlohmann::json>{{{"sent", 0}, {"total", 5}}, {{"sent", 5}, {"total", 5}}}));
    // The upload id is unregistered once the command replies, so it can be reused.
    EXPECT_FALSE(h.picked->uploads.contains("u1"));
}

// exclusive=false drops teaser and thumbnail even when both are given; exclusive=true with nulls
// adds only the exclusive field; a teaser of 0 and a one-byte thumbnail are still sent, so zero
// does not count as absent.
TEST(UploadSeed, OptionalFieldsFollowExclusive) {
    struct Case {
        bool exclusive;
        nlohmann::json teaser, thumbnail;
        std::vector<std::string> parts;
    } cases[] = {
        {false, 10, nlohmann::json::array(), {"title", "description", "tags", "file"}},
        {true, nullptr, nullptr, {"title", "description", "tags", "exclusive", "file"}},
        {true, 0, nlohmann::json::array({1}), {"title", "description", "tags", "exclusive", "teaser_seconds", "thumbnail", "file"}},
    };
    for (const auto& c : cases) {
        // A fresh harness and node per case keep each case's count of received posts at one.
        Harness h;
        RecordingNode node;
        auto args = upload_args(node.url());
        args["text"] = "x";
        args["exclusive"] = c.exclusive;
        args["teaserSeconds"] = c.teaser;
        args["thumbnail"] = c.thumbnail;
        h.json("upload_seed", args);
        ASSERT_EQ(node.received().size(), 1u);
        EXPECT_EQ(node.received()[0].names(), c.parts);
    }
}

TEST(UploadSeed, StreamsAPickedFileInChunksWithProgress) {
    Harness h;
    RecordingNode node;
    // A varying byte pattern, so that chunks sent out of order or twice would change the content
    // the node records.
    std::string data(600 * 1024, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    auto args = upload_args(node.url() + "/");
    // The upper-case extension still maps to video/mp4.
    args["fileId"] = h.pick(h.dir.write("Holiday.MP4", data));
    args["text"] = "ignored when a file is given";
    EXPECT_EQ(h.json("upload_seed", args)["status"], 201);
    const auto r = node.received().at(0);
    std::string b = boundary_of(r);
    EXPECT_EQ(r.names(), (std::vector<std::string>{"title", "description", "tags", "file"}));
    EXPECT_EQ(r.parts.back(), (Part{"file", "Holiday.MP4", "video/mp4", data}));
    EXPECT_EQ(r.header("Content-Length"), std::to_string(form_length(b, r.parts)));
    // One message per read of at most 256 KiB (how much of that curl asks for differs by system),
    // then the total once more when the node has answered.
    std::vector<std::uint64_t> sent;
    for (const auto& m : h.sink->messages()) {
        EXPECT_EQ(m["total"], data.size());
        sent.push_back(m["sent"]);
    }
    // 600 KiB in reads of 256 KiB gives at least 0, 262144, 524288, 614400 and the final 614400
    // again, which is five messages.
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent.front(), 0u);
    EXPECT_EQ(sent[1], 262144u);
    EXPECT_EQ(sent[sent.size() - 2], data.size());
    EXPECT_EQ(sent.back(), data.size());
    // The last entry is skipped here because it repeats the total and does not grow.
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        EXPECT_GT(sent[i], sent[i - 1]);
        EXPECT_LE(sent[i] - sent[i - 1], 262144u);
    }
}

TEST(UploadSeed, FileNamesAreCleanedBeforeTheyAreQuoted) {
    struct Case {
        const char* on_disk;
        const char* sent;
        const char* type;
    } cases[] = {
        {"my \"best\" clip.mov", "my best clip.mov", "video/quicktime"},
        {"\"", "upload.bin", "application/octet-stream"},
        {"back\\slash.txt", "back\\\\slash.txt", "text/plain"},
    };
    for (const auto& c : cases) {
        Harness h;
        RecordingNode node;
        auto args = upload_args(node.url());
        auto path = h.dir.write(c.on_disk, "data");
        // Windows keeps neither quotes nor backslashes in names: only what the system can hold.
        if (!fs::exists(path) || platform::path_text(path.filename()) != c.on_disk) continue;
        args["fileId"] = h.pick(path);
        h.json("upload_seed", args);
        const auto r = node.received().at(0);
        EXPECT_EQ(r.parts.back().file_name, c.sent) << c.on_disk;
        EXPECT_EQ(r.parts.back().content_type, c.type) << c.on_disk;
    }
}

// Sparse files give the sizes without using disk space; bytes_read staying 0 shows the limits are
// checked from the size alone, before anything is read or sent.
TEST(UploadSeed, SizeLimitsCountTheFormAllowance) {
    Harness h;
    RecordingNode node;
    auto args = upload_args(node.url());
    args["fileId"] = h.pick(h.dir.sparse("big.zip", 6 * files::gib));
    EXPECT_EQ(h.failure("upload_seed", args), "This file is 6.0 GB; posts can be up to 5 GB.");
    // A video of exactly 8 GiB is still refused, because the form allowance counts against the
    // limit too.
    args["fileId"] = h.pick(h.dir.sparse("exact.mp4", 8 * files::gib));
    EXPECT_EQ(h.failure("upload_seed", args), "This file is 8.0 GB; videos can be uploaded up to 8 GB.");
    args["fileId"] = h.pick(h.dir.sparse("huge.zip", 9 * files::gib));
    EXPECT_EQ(h.failure("upload_seed", args), "This file is 9.0 GB; videos can be uploaded up to 8 GB.");
    EXPECT_TRUE(node.received().empty());
    EXPECT_EQ(h.platform->bytes_read, 0u);

    // The post limit less the form allowance is the largest file accepted; one byte more is
    // refused.
    EXPECT_EQ(files::size_limit_failure(5 * files::gib - files::form_allowance, false), std::nullopt);
    EXPECT_NE(files::size_limit_failure(5 * files::gib - files::form_allowance + 1, false), std::nullopt);
    // The size is shown in units of 2^30 bytes with one decimal: 5,841,155,523 / 1,073,741,824 is
    // about 5.44, shown as 5.4.
    EXPECT_EQ(files::size_limit_failure(5'841'155'523, false), "This file is 5.4 GB; posts can be up to 5 GB.");
}

TEST(UploadSeed, ASixGibVideoPassesTheLimits) {
    Harness h;
    RecordingNode node;
    auto args = upload_args(node.url());
    args["fileId"] = h.pick(h.dir.sparse("long.mp4", 6 * files::gib));
    // Cancelled as soon as it starts: getting that far means the limits let it through.
    h.sink->on_message = [&](const nlohmann::json&) { h.picked->uploads.cancel("u1"); };
    EXPECT_EQ(h.failure("upload_seed", args), "Upload cancelled.");
    EXPECT_LE(h.platform->bytes_read, read_ahead);  // reading ahead had begun, no further
}

TEST(UploadSeed, CancellingALargeUploadStopsReadingWithinTheReadAhead) {
    Harness h;
    RecordingNode node;
    auto args = upload_args(node.url());
    args["uploadId"] = "big-1";
    // 512 MiB is far more than the read-ahead, so an upload that kept reading after the cancel
    // would show in bytes_read.
    args["fileId"] = h.pick(h.dir.sparse("large.mp4", 512ull << 20));
    // Cancelled from the progress of the second chunk or so (how much curl asks for at a time
    // differs by system): no more is read than the few chunks read ahead of it.
    std::uint64_t cancelled_at = 0;
    h.sink->on_message = [&](const nlohmann::json& m) {
        // The first message at or past 512 KiB triggers the cancel, through the same command the
        // page would use.
        if (cancelled_at == 0 && m["sent"] >= 2 * 262144) {
            cancelled_at = m["sent"];
            EXPECT_EQ(h.json("cancel_upload", {{"uploadId", "big-1"}}), nullptr);
        }
    };
    EXPECT_EQ(h.failure("upload_seed", args), "Upload cancelled.");
    EXPECT_LE(h.platform->bytes_read, cancelled_at + read_ahead);
    EXPECT_FALSE(h.picked->uploads.contains("big-1"));
    // Cancelling an id that is no longer registered is not a failure; it also replies null.
    EXPECT_EQ(h.json("cancel_upload", {{"uploadId", "big-1"}}), nullptr);
}

TEST(UploadSeed, HttpErrorsAreResultsWithTheNodesBody) {
    Harness h;
    RecordingNode node;
    node.status = 500;
    node.answer = R"({"detail":"disk full"})";
    auto args = upload_args(node.url());
    args["text"] = "hello";
    // An HTTP error status is a normal result that carries the node's body, not a command failure,
    // and it still gets both progress messages.
    EXPECT_EQ(h.json("upload_seed", args), (nlohmann::json{{"status", 500}, {"body", R"({"detail":"disk full"})"}}));
    EXPECT_EQ(h.sink->messages().size(), 2u);
}

TEST(UploadSeed, AnAnswerWhoseBodyBreaksOffKeepsItsStatus) {
    Harness h;
    RecordingNode node;
    node.break_body = true;
    auto args = upload_args(node.url());
    args["text"] = "hello";
    // The status of the broken answer is kept while its partial body is dropped, leaving an empty
    // body.
    EXPECT_EQ(h.json("upload_seed", args), (nlohmann::json{{"status", 201}, {"body", ""}}));
    EXPECT_EQ(h.sink->messages().size(), 2u);
}

// Once the whole body is with the node, it may store the post whatever the user does: a cancel then
// waits for the node's answer and reports it, so the post is never sent a second time.
TEST(UploadSeed, ACancelAfterTheWholeBodyWasSentGetsTheNodesAnswer) {
    Harness h;
    RawServer node({"", "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"id\":\"s1\"}"},
                   std::chrono::seconds(1));
    // The same harness, node and upload id serve both runs, which relies on the id being freed
    // when the first run replies.
    for (bool from_file : {false, true}) {
        auto args = upload_args(node.url());
        // 300000 bytes is more than one 262144-byte read, so the file body takes more than one
        // read.
        if (from_file) args["fileId"] = h.pick(h.dir.write("clip.mp4", std::string(300000, 'v')));
        else args["text"] = "hello";
        std::size_t before = node.requests();
        auto result = std::async(std::launch::async, [&] { return h.json("upload_seed", args); });
        while (node.requests() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(h.json("cancel_upload", {{"uploadId", "u1"}}), nullptr);
        EXPECT_EQ(result.get(), (nlohmann::json{{"status", 201}, {"body", R"({"id":"s1"})"}})) << from_file;
        // Exactly one more request: the cancel did not cause the post to be sent again.
        EXPECT_EQ(node.requests(), before + 1);
    }
}

TEST(UploadSeed, TransportFailuresAreStatusZeroWithoutTheToken) {
    // The node is destroyed at the end of this block, so nothing listens on its port any more.
    std::string closed_url;
    {
        RecordingNode gone;
        closed_url = gone.url();
    }
    struct Case {
        std::string base_url;
    } cases[] = {{closed_url}, {"file:///etc"}, {"not a url"}};
    for (const auto& c : cases) {
        Harness h;
        auto args = upload_args(c.base_url);
        args["token"] = "secret-token-value";
        args["fileId"] = h.pick(h.dir.write("a.txt", "abc"));
        auto result = h.json("upload_seed", args);
        EXPECT_EQ(result["status"], 0) << c.base_url;
        EXPECT_FALSE(result["body"].get<std::string>().empty());
        EXPECT_EQ(result["body"].get<std::string>().find("secret-token-value"), std::string::npos);
        // Only the opening 0 is sent; the final progress message needs a response, and none came.
        EXPECT_EQ(h.sink->messages().size(), 1u);  // no final progress without a response
        EXPECT_FALSE(h.picked->uploads.contains("u1"));
    }
}

TEST(UploadSeed, RefusesBadInputBeforeSendingAnything) {
    Harness h;
    RecordingNode node;
    auto args = upload_args(node.url());
    // With neither text nor file given, the command fails before it connects.
    EXPECT_EQ(h.failure("upload_seed", args), "nothing to upload");
    args["fileId"] = "f41";
    EXPECT_EQ(h.failure("upload_seed", args), "that file is no longer available");
    args["fileId"] = nullptr;
    args["text"] = "x";
    // A token carrying CRLF and an extra header line is refused, and the failure text does not
    // repeat what was injected.
    args["token"] = "tok\r\nX-Injected: 1";
    std::string refused = h.failure("upload_seed", args);
    EXPECT_EQ(refused.find("X-Injected"), std::string::npos);
    args["token"] = "tok";
    args["exclusive"] = "yes";
    // A wrongly typed argument fails with text naming both the argument and the command.
    EXPECT_EQ(h.failure("upload_seed", args),
              "invalid args `exclusive` for command `upload_seed`: invalid type: string \"yes\", expected a boolean");
    EXPECT_TRUE(node.received().empty());
    EXPECT_FALSE(h.picked->uploads.contains("u1"));
}

}  // namespace
}  // namespace qav::test
