// save_teaser, save_text and share_native: teasers from a real HTTP server on 127.0.0.1, texts
// on real temporary files.
#include <gtest/gtest.h>

#include "files/media_server.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

// 64 << 20 = 67,108,864 bytes.
constexpr std::uint64_t teaser_limit = 64ull << 20;

// Each test gets a harness whose Videos folder lies in its temporary folder, plus a local media
// server; teasers are expected under Videos/QAV.
class SaveTeaser : public ::testing::Test {
protected:
    void SetUp() override { h.platform->folders[platform::KnownFolder::videos] = h.dir.path() / "Videos"; }

    nlohmann::json args(const std::string& path, const std::string& title = "My clip") {
        // The base URL is built with a trailing "//", so the request paths recorded by the server
        // show how the command joins it to a path that also starts with a slash.
        return {{"baseUrl", server.url("//")}, {"path", path}, {"fileName", title}};
    }

    Harness h;
    MediaServer server;
    fs::path folder = h.dir.path() / "Videos" / "QAV";
};

TEST_F(SaveTeaser, SavesIntoTheVideosFolderAndShowsIt) {
    // The saved name is the title, the number from the path and "-teaser.mp4".
    fs::path saved = folder / "My clip-4000-teaser.mp4";
    // A file already at that name is replaced: it reads back as the served pattern, not this text.
    h.dir.write("Videos/QAV/My clip-4000-teaser.mp4", "an older save of the same teaser");
    EXPECT_EQ(h.json("save_teaser", args("/teasers/bytes/4000.mp4")), saved.string());
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/teasers/bytes/4000.mp4"});  // no doubled slash
    EXPECT_EQ(read_file(saved), MediaServer::pattern(4000));
    // A successful save shows the saved file exactly once.
    EXPECT_EQ(h.platform->shown(), std::vector<fs::path>{saved});

    // Another seed with the same title keeps its own file.
    EXPECT_EQ(h.json("save_teaser", args("/teasers/bytes/4001.mp4")), (folder / "My clip-4001-teaser.mp4").string());
    // The second save, with the same title and another number, leaves the first file unchanged.
    EXPECT_EQ(read_file(saved), MediaServer::pattern(4000));
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"My clip-4000-teaser.mp4", "My clip-4001-teaser.mp4"}));
}

TEST_F(SaveTeaser, ATitleOfWideLettersStillFitsTheFolder) {
    std::string title;
    // 60 copies of a 4-byte sequence give 240 bytes; adding "-4000-teaser.mp4" (16 bytes) would
    // make 256, over the 255 checked below, so the title must be cut.
    for (int i = 0; i < 60; ++i) title += "\xF0\xA0\x80\x80";  // 240 bytes
    auto saved = h.call("save_teaser", args("/teasers/bytes/4000.mp4", title));
    ASSERT_TRUE(saved) << saved.error();
    auto names = names_in(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_LE(names.begin()->size(), 255u);
    EXPECT_TRUE(names.begin()->ends_with("-4000-teaser.mp4"));
}

TEST_F(SaveTeaser, OnlyTeaserPathsAreFetched) {
    // Refused in turn: a parent step, a ".." inside a name, another prefix, the bare prefix, no
    // leading slash, other letter case and an empty path.
    for (const char* path : {"/teasers/../seeds/x.mp4", "/teasers/a..b.mp4", "/seeds/x.mp4", "/teasers", "teasers/x.mp4",
                             "/Teasers/x.mp4", ""})
        EXPECT_EQ(h.failure("save_teaser", args(path)), "not a teaser") << path;
    // Refusal comes before any request is sent and before the folder is made.
    EXPECT_TRUE(server.paths().empty());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SaveTeaser, TheLimitIsSixtyFourMebibytes) {
    // A teaser of exactly the limit is saved whole.
    auto exact = "/teasers/bytes/" + std::to_string(teaser_limit) + ".mp4";
    auto reply = h.call("save_teaser", args(exact));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(fs::file_size(folder / ("My clip-" + std::to_string(teaser_limit) + "-teaser.mp4")), teaser_limit);

    // One byte more fails, declared or not, and leaves nothing behind.
    fs::remove_all(folder);
    for (const char* kind : {"bytes", "chunked"}) {
        auto path = std::string("/teasers/") + kind + "/" + std::to_string(teaser_limit + 1) + ".mp4";
        EXPECT_EQ(h.failure("save_teaser", args(path)), "This download is too big.") << kind;
    }
    EXPECT_TRUE(names_in(folder).empty());
    // The count stays at the one file shown by the successful save above.
    EXPECT_EQ(h.platform->shown().size(), 1u);
}

TEST_F(SaveTeaser, FailuresShowNothing) {
    // The server's JSON detail on the 404 becomes the error text.
    server.answer_body = R"({"detail":"Teaser not found."})";
    EXPECT_EQ(h.failure("save_teaser", args("/teasers/status/404")), "Teaser not found.");
    // Only a non-empty error is required when the body breaks off.
    EXPECT_FALSE(h.failure("save_teaser", args("/teasers/break/100000")).empty());
    // A Videos folder that cannot be found gives its own message.
    h.platform->folders[platform::KnownFolder::videos] = std::nullopt;
    EXPECT_EQ(h.failure("save_teaser", args("/teasers/bytes/10.mp4")), "The Videos folder could not be found.");
    // Videos names an ordinary file, so the QAV folder cannot be made inside it.
    h.platform->folders[platform::KnownFolder::videos] = h.dir.write("Videos-is-a-file", "");
    EXPECT_FALSE(h.failure("save_teaser", args("/teasers/bytes/10.mp4")).empty());
    // None of these failures shows a file or leaves one behind.
    EXPECT_TRUE(h.platform->shown().empty());
    EXPECT_TRUE(names_in(folder).empty());
}

// Documents is a real folder in the test's temporary folder and is given as the known documents
// folder; save() queues the dialog's answer before calling.
class SaveText : public ::testing::Test {
protected:
    void SetUp() override {
        documents = h.dir.path() / "Documents";
        fs::create_directories(documents);
        h.platform->folders[platform::KnownFolder::documents] = documents;
    }
    shell::Reply save(const fs::path& destination, const std::string& contents) {
        // The queued path answers the next save dialog; with none queued the dialog returns no
        // path.
        h.dialogs.push_save(destination);
        return h.call("save_text", {{"defaultName", "wallet backup.json"}, {"contents", contents}});
    }

    Harness h;
    fs::path documents;
};

TEST_F(SaveText, WritesTheTextWhereTheDialogSays) {
    // Nothing is queued, so the dialog gives no path: the reply is null and no file is written.
    EXPECT_EQ(h.json("save_text", {{"defaultName", "wallet backup.json"}, {"contents", "{}"}}), nullptr);
    ASSERT_EQ(h.dialogs.saves_asked().size(), 1u);
    auto asked = h.dialogs.saves_asked()[0];
    // The suggested name drops the space: "wallet backup.json" becomes "walletbackup.json".
    EXPECT_EQ(asked.suggested_name, "walletbackup.json");
    EXPECT_EQ(asked.start_folder, documents);
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].label, "JSON");
    EXPECT_EQ(asked.filters[0].extensions, std::vector<std::string>{"json"});
    EXPECT_TRUE(names_in(documents).empty());

    fs::path destination = documents / "backup.json";
    auto reply = save(destination, "{\"wallet\":\"ü\"}");
    ASSERT_TRUE(reply) << reply.error();
    // A save with a chosen path replies with that path.
    EXPECT_EQ(std::get<shell::Json>(*reply), destination.string());
    EXPECT_EQ(read_file(destination), "{\"wallet\":\"ü\"}");
}

TEST(ShareNative, AlwaysSaysThereIsNoShareSheet) {
    Harness h;
    // The same fixed refusal comes with the teaser null or absent; only dropping fileName changes
    // the error, to an argument error.
    nlohmann::json args{{"text", "Look"}, {"baseUrl", "http://127.0.0.1"}, {"teaser", nullptr}, {"fileName", "x"}};
    EXPECT_EQ(h.failure("share_native", args), "the share sheet is Android-only");
    args.erase("teaser");
    EXPECT_EQ(h.failure("share_native", args), "the share sheet is Android-only");
    args.erase("fileName");
    EXPECT_NE(h.failure("share_native", args).find("missing required key fileName"), std::string::npos);
}

}  // namespace
}  // namespace qav::test
