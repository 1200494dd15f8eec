// download_file and the download routine against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <future>

#include "files/media_server.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

class DownloadFile : public ::testing::Test {
protected:
    // Points the platform's known downloads folder at a real folder inside the harness's temporary
    // directory, so that the dialog's start folder and left() look at the same place.
    void SetUp() override {
        downloads = h.dir.path() / "Downloads";
        fs::create_directories(downloads);
        h.platform->folders[platform::KnownFolder::downloads] = downloads;
    }

    // Downloads url to the destination the save dialog answers with.
    shell::Reply fetch(const std::string& url, const fs::path& destination, nlohmann::json extra = nlohmann::json::object()) {
        // The dialog's answer is queued before the call because download_file asks the dialog
        // before fetching anything; keys in extra such as onProgress or downloadId join or
        // overwrite url and defaultName through update.
        h.dialogs.push_save(destination);
        nlohmann::json args{{"url", url}, {"defaultName", "clip.mp4"}};
        args.update(extra);
        return h.call("download_file", args);
    }

    // A reply that unexpectedly succeeds is already a test failure here and yields an empty
    // string, so a caller comparing the text fails a second time instead of reading error() of a
    // success.
    std::string fetch_failure(const std::string& url, const fs::path& destination, nlohmann::json extra = nlohmann::json::object()) {
        auto reply = fetch(url, destination, std::move(extra));
        EXPECT_FALSE(reply) << "saved " << url;
        return reply ? std::string() : reply.error();
    }

    // The names in the downloads folder: a failure must leave nothing there that was not before.
    std::set<std::string> left() const { return names_in(downloads); }

    Harness h;
    MediaServer server;
    fs::path downloads;
};

TEST_F(DownloadFile, SavesTheWholeBodyWhereTheDialogSays) {
    fs::path destination = downloads / "clip.mp4";
    // With no answer scripted the call's JSON result is null, and the suggested name is cleaned so
    // that ':' and '\\' each become '_', turning "a:b\\c.mp4" into "a_b_c.mp4".
    EXPECT_EQ(h.json("download_file", {{"url", server.url("/bytes/300000")}, {"defaultName", "a:b\\c.mp4"}}),
              nullptr);  // no answer scripted: the dialog was cancelled
    ASSERT_EQ(h.dialogs.saves_asked().size(), 1u);
    EXPECT_EQ(h.dialogs.saves_asked()[0].suggested_name, "a_b_c.mp4");
    EXPECT_EQ(h.dialogs.saves_asked()[0].start_folder, downloads);
    EXPECT_TRUE(h.dialogs.saves_asked()[0].filters.empty());
    // The server's pre-routing handler records every request path, so an empty list proves that no
    // HTTP request was sent at all.
    EXPECT_TRUE(server.paths().empty());  // nothing is fetched for a cancelled dialog

    auto reply = fetch(server.url("/bytes/300000"), destination);
    ASSERT_TRUE(reply) << reply.error();
    // A saved download answers with the destination's path as a string.
    EXPECT_EQ(std::get<shell::Json>(*reply), destination.string());
    // pattern(300000) is exactly what the /bytes route sends, so comparing the whole file catches
    // any missing, doubled or reordered slice.
    EXPECT_EQ(read_file(destination), MediaServer::pattern(300000));
    EXPECT_EQ(left(), std::set<std::string>{"clip.mp4"});
    EXPECT_TRUE(h.sink->messages().empty());  // no channel given: no progress

    // Bodies without a declared length, empty bodies and redirects save as well.
    for (const char* path : {"/chunked/200000", "/bytes/0", "/redirect/1000"}) {
        ASSERT_TRUE(fetch(server.url(path), destination)) << path;
        // Sizes follow each path's number: /bytes/0 sends an empty body, /redirect/1000 leads to
        // /bytes/1000, and /chunked/200000 sends 200000 bytes with no Content-Length.
        auto expected = std::string(path) == "/bytes/0" ? 0 : std::string(path) == "/redirect/1000" ? 1000 : 200000;
        EXPECT_EQ(read_file(destination), MediaServer::pattern(expected)) << path;
    }
    EXPECT_EQ(left(), std::set<std::string>{"clip.mp4"});
}

TEST_F(DownloadFile, TheDialogStartsWhereTheSystemPutsItWithoutADownloadsFolder) {
    // A downloads folder that does not exist gives the dialog no start folder at all, and a
    // default name of only spaces becomes "download.zip".
    h.platform->folders[platform::KnownFolder::downloads] = h.dir.path() / "missing";
    h.call("download_file", {{"url", server.url("/bytes/1")}, {"defaultName", "   "}});
    ASSERT_EQ(h.dialogs.saves_asked().size(), 1u);
    EXPECT_EQ(h.dialogs.saves_asked()[0].start_folder, std::nullopt);
    EXPECT_EQ(h.dialogs.saves_asked()[0].suggested_name, "download.zip");
}

TEST_F(DownloadFile, OnlyWebLinksAreFetched) {
    // The scheme check is exact and case-sensitive: "HTTP", "Https", other schemes, a leading
    // space and the empty string are all refused before any dialog opens.
    for (const char* url : {"HTTP://127.0.0.1/x", "Https://x", "ftp://x/y", "file:///etc/passwd", " http://x", ""})
        EXPECT_EQ(h.failure("download_file", {{"url", url}, {"defaultName", "x"}}), "not a web link") << url;
    EXPECT_TRUE(h.dialogs.saves_asked().empty());
}

TEST_F(DownloadFile, AFailedAnswerSaysWhatTheServerSaid) {
    struct Case {
        int status;
        std::string body, type, expected;
    };
    // The server's text is used only when the JSON body's "detail" is a string; an array detail, a
    // top-level array, HTML or an empty body fall back to the status code.
    const Case cases[] = {
        {404, R"({"detail":"This seed is gone."})", "application/json", "This seed is gone."},
        {500, "<html><body>Internal error</body></html>", "text/html", "Download failed (HTTP 500)."},
        {422, R"({"detail":[{"loc":["x"],"msg":"bad"}]})", "application/json", "Download failed (HTTP 422)."},
        {403, R"(["detail"])", "application/json", "Download failed (HTTP 403)."},
        {503, "", "text/plain", "Download failed (HTTP 503)."},
    };
    for (const auto& c : cases) {
        // The /status route reads answer_body and answer_type on each request, so setting them
        // here shapes just the next answer.
        server.answer_body = c.body;
        server.answer_type = c.type;
        EXPECT_EQ(fetch_failure(server.url("/status/" + std::to_string(c.status)), downloads / "x.zip"), c.expected);
    }
    // A failure whose body never ends is read no further than a failure's text needs.
    EXPECT_EQ(fetch_failure(server.url("/endless-error"), downloads / "x.zip"), "Download failed (HTTP 500).");
    EXPECT_TRUE(left().empty());
}

TEST_F(DownloadFile, TransportFailuresLeaveNothingAndKeepWhatWasThere) {
    fs::path destination = h.dir.write("Downloads/clip.mp4", "the old clip");
    // A user file named like the download's temporary file proves that the temporary name is
    // chosen otherwise and is neither overwritten nor removed.
    h.dir.write("Downloads/clip.part", "the user's own file");
    // Each URL fails at a different stage: after body bytes have arrived, at connect, and at
    // parsing before any connection.
    const std::string broken[] = {
        server.url("/break/1000000"),       // the connection drops mid-body
        "http://127.0.0.1:1/clip.mp4",      // nothing listens
        "http://[::1/x",                    // not a URL
    };
    // Only a non-empty error is required here; the wording depends on the failure.
    for (const auto& url : broken) EXPECT_FALSE(fetch_failure(url, destination).empty()) << url;
    EXPECT_EQ(read_file(destination), "the old clip");
    EXPECT_EQ(left(), (std::set<std::string>{"clip.mp4", "clip.part"}));

    // A complete download replaces it; the user's "clip.part" is never the temporary file.
    ASSERT_TRUE(fetch(server.url("/bytes/5000"), destination));
    EXPECT_EQ(read_file(destination), MediaServer::pattern(5000));
    EXPECT_EQ(read_file(downloads / "clip.part"), "the user's own file");
    EXPECT_EQ(left(), (std::set<std::string>{"clip.mp4", "clip.part"}));
}

TEST_F(DownloadFile, ADestinationNamedLikeATemporaryFileIsNeverItsOwnTemporaryFile) {
    // The destination itself ends in ".part"; the download must still use another file as its
    // temporary one, or the failed download below would destroy it.
    fs::path destination = h.dir.write("Downloads/x.part", "kept until a download completes");
    // /break/100000 sends its first 25000 bytes (a quarter) and then drops the connection.
    EXPECT_FALSE(fetch_failure(server.url("/break/100000"), destination).empty());
    EXPECT_EQ(read_file(destination), "kept until a download completes");
    ASSERT_TRUE(fetch(server.url("/bytes/100000"), destination));
    EXPECT_EQ(read_file(destination), MediaServer::pattern(100000));
    EXPECT_EQ(left(), std::set<std::string>{"x.part"});
}

TEST_F(DownloadFile, ADeclaredLengthOverTheLimitIsRefusedBeforeAnyFileExists) {
    // 5200 MiB and one byte: refused on the head, nothing sent is awaited.
    EXPECT_EQ(fetch_failure(server.url("/declared/5452595201"), downloads / "big.zip"), "This download is too big.");
    EXPECT_TRUE(left().empty());
}

TEST_F(DownloadFile, TwoDownloadsToOneDestinationNeverMixTheirBytes) {
    fs::path destination = downloads / "same.bin";
    // 2 << 20 is 2097152 bytes; at 16 KiB per write and 2 ms sleep per write each answer takes at
    // least 256 ms, so the two downloads overlap.
    constexpr std::size_t size = 2 << 20;
    // Both answers are queued up front because the two calls race to the dialog.
    h.dialogs.push_save(destination);
    h.dialogs.push_save(destination);
    auto start = [&](char letter) {
        // letter is captured by value because start returns before the thread runs, while h and
        // server outlive both futures.
        return std::async(std::launch::async, [&, letter] {
            return h.call("download_file", {{"url", server.url(std::string("/letter/") + letter + "/" +
                                                                std::to_string(size))},
                                            {"defaultName", "same.bin"}});
        });
    };
    auto a = start('a'), b = start('b');
    for (auto* download : {&a, &b}) {
        auto reply = download->get();
        ASSERT_TRUE(reply) << reply.error();
    }
    std::string saved = read_file(destination);
    ASSERT_EQ(saved.size(), size);
    // The file must be entirely one letter: a mix would mean both downloads wrote into the same
    // file instead of each replacing the destination whole.
    EXPECT_TRUE(saved == std::string(size, 'a') || saved == std::string(size, 'b'));
    EXPECT_EQ(left(), std::set<std::string>{"same.bin"});
}

TEST_F(DownloadFile, ProgressComesAFewTimesASecondAndEndsWithTheTotal) {
    ASSERT_TRUE(fetch(server.url("/bytes/3000000"), downloads / "a.bin", {{"onProgress", "qav-channel:1"}}));
    auto messages = h.sink->messages();
    ASSERT_GE(messages.size(), 2u);
    // The first message comes with the head, before any body byte, carrying received 0 and the
    // declared total.
    EXPECT_EQ(messages.front(), (nlohmann::json{{"received", 0}, {"total", 3000000}}));
    EXPECT_EQ(messages.back(), (nlohmann::json{{"received", 3000000}, {"total", 3000000}}));
    // Received counts never go down from one message to the next.
    for (std::size_t i = 1; i < messages.size(); ++i)
        EXPECT_LE(messages[i - 1]["received"], messages[i]["received"]);

    // Without a declared length the total is null.
    std::size_t before = h.sink->messages().size();
    ASSERT_TRUE(fetch(server.url("/chunked/70000"), downloads / "b.bin", {{"onProgress", "qav-channel:1"}}));
    messages = h.sink->messages();
    ASSERT_GT(messages.size(), before);
    EXPECT_EQ(messages.back(), (nlohmann::json{{"received", 70000}, {"total", nullptr}}));
}

TEST_F(DownloadFile, ACancelEndsTheDownloadAndRemovesItsFile) {
    fs::path destination = h.dir.write("Downloads/slow.bin", "kept");
    std::promise<void> started;
    std::once_flag once;
    // Waiting for received above 0 proves that the body has begun before the cancel is sent;
    // call_once keeps set_value from running twice, which a promise would refuse by throwing.
    h.sink->on_message = [&](const nlohmann::json& message) {
        if (message["received"] > 0) std::call_once(once, [&] { started.set_value(); });
    };
    h.dialogs.push_save(destination);
    auto download = std::async(std::launch::async, [&] {
        return h.call("download_file", {{"url", server.url("/slow")}, {"defaultName", "slow.bin"},
                                        {"onProgress", "qav-channel:1"}, {"downloadId", "d1"}});
    });
    started.get_future().wait();
    // cancel_download answers null at once; the download's own call then fails with the cancel's
    // text.
    EXPECT_EQ(h.json("cancel_download", {{"downloadId", "d1"}}), nullptr);
    auto reply = download.get();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Download cancelled.");
    EXPECT_EQ(read_file(destination), "kept");
    EXPECT_EQ(left(), std::set<std::string>{"slow.bin"});
}

TEST_F(DownloadFile, ACancelSentBeforeTheDownloadStartsStillEndsIt) {
    // A cancel for an id with no running download is kept; the later download with that id fails
    // before any request is sent or any file is made.
    EXPECT_EQ(h.json("cancel_download", {{"downloadId", "early"}}), nullptr);
    EXPECT_EQ(fetch_failure(server.url("/bytes/10"), downloads / "x.bin", {{"downloadId", "early"}}),
              "Download cancelled.");
    EXPECT_TRUE(server.paths().empty());
    EXPECT_TRUE(left().empty());
    // The cancel was used up: the same id downloads normally afterwards.
    EXPECT_TRUE(fetch(server.url("/bytes/10"), downloads / "x.bin", {{"downloadId", "early"}}));
}

}  // namespace
}  // namespace qav::test
