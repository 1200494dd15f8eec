// Answers as nodes really send them, broken off at every stage or slow to come, against downloads,
// uploads and the page's HTTP proxy.
#include <gtest/gtest.h>

#include <future>

#include "files/media_server.hpp"
#include "files/raw_server.hpp"
#include "files/support.hpp"
#include "plugins/http_transfer.hpp"

namespace qav::test {
namespace {

struct Cut {
    const char* where;
    std::string answer;
    bool head_whole;  // the node's answer stands (status kept) for an upload
};

const Cut cuts[] = {
    {"before any byte", "", false},
    {"inside the status line", "HTTP/1.1 20", false},
    {"inside the headers", "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Len", false},
    {"after the head", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", true},
    {"mid-body with a length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true},
    {"mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\nabc", true},
    {"before the closing chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true},
};

const std::string whole = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";

TEST(CutOffAnswers, AreNeverTakenForCompleteOnes) {
    Harness h;
    shell::NetworkLoop net;
    fs::path destination = h.dir.write("Downloads/clip.mp4", "the old clip");
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.where);
        RawServer node({cut.answer});

        h.dialogs.push_save(destination);
        auto saved = h.call("download_file", {{"url", node.url("/clip.mp4")}, {"defaultName", "clip.mp4"}});
        ASSERT_FALSE(saved);
        EXPECT_FALSE(saved.error().empty());
        EXPECT_EQ(read_file(destination), "the old clip");
        EXPECT_EQ(names_in(destination.parent_path()), std::set<std::string>{"clip.mp4"});

        auto args = nlohmann::json{{"uploadId", "u1"},  {"baseUrl", node.url()},   {"token", "t"},
                                   {"fileId", nullptr}, {"text", "hello"},         {"title", "T"},
                                   {"description", ""}, {"tags", ""},              {"exclusive", false},
                                   {"teaserSeconds", nullptr}, {"thumbnail", nullptr}, {"onProgress", "qav-channel:1"}};
        auto posted = h.json("upload_seed", args);
        if (cut.head_whole) {
            EXPECT_EQ(posted, (nlohmann::json{{"status", 200}, {"body", ""}}));
        } else {
            EXPECT_EQ(posted["status"], 0) << posted;
            EXPECT_FALSE(posted["body"].get<std::string>().empty());
        }

        std::string proxied = through_proxy(net, node.url("/feed"));
        if (cut.head_whole) EXPECT_TRUE(proxied.starts_with("200 ") && proxied.find('!') != std::string::npos) << proxied;
        else EXPECT_TRUE(proxied.starts_with("no head: ") && proxied.size() > 9) << proxied;
    }

    // The same answer whole goes through all three.
    RawServer node({whole});
    h.dialogs.push_save(destination);
    EXPECT_TRUE(h.call("download_file", {{"url", node.url("/clip.mp4")}, {"defaultName", "clip.mp4"}}));
    EXPECT_EQ(read_file(destination), "abc");
    EXPECT_EQ(through_proxy(net, node.url("/feed")), "200 abc");
}

// A node that sends its head at once and its body later: the page has the head at once.
TEST(HttpProxy, HandsOverTheHeadWhenItEndsNotWithTheBody) {
    shell::NetworkLoop net;
    RawServer node({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Feed: new\r\n\r\n", "hello"}, std::chrono::minutes(5));
    auto transfer = proxy_get(net, node.url("/feed"));
    auto head = head_of(*transfer);
    ASSERT_EQ(head.wait_for(std::chrono::seconds(60)), std::future_status::ready);  // the body waits 5 minutes
    auto h = head.get();
    ASSERT_TRUE(h) << h.error();
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(h->headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Length", "5"}, {"X-Feed", "new"}}));
    node.release();
    EXPECT_EQ(body_of(*transfer), "hello");

    // A redirect's head is not the answer: the one it leads to is.
    MediaServer media;
    EXPECT_EQ(through_proxy(net, media.url("/redirect/5")), "200 " + MediaServer::pattern(5));
}

}  // namespace
}  // namespace qav::test
