// The test build's simulated OneDrive: placeholders, a client that runs or not, starts or fails to,
// and fetches that take time or fail, seen through the real file commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "files/make_available.hpp"
#include "files/onedrive.hpp"
#include "files/support.hpp"
#include "flavor/simulated_cloud.hpp"

namespace qav::test {
namespace {

// A OneDrive folder with one placeholder video, and the script the simulation reads.
struct Simulated {
    // Members are built in this order: dir first, since script and video use its path, and the
    // harness last.
    TempDir dir;
    fs::path script = dir.path() / "cloud.txt";
    // 2,500,000 bytes, the total that the final progress message must report.
    fs::path video = dir.write("OneDrive/trip.mp4", std::string(2'500'000, 'v'));
    std::unique_ptr<Harness> h;

    // The script is written and the variable set before the harness is built around the simulated
    // services.
    explicit Simulated(const std::string& extra) {
        set(extra);
        ::setenv("QAV_TEST_CLOUD", script.c_str(), 1);
        h = std::make_unique<Harness>(make_simulated_cloud(platform::system_services()));
    }
    // Unset so tests that run later do not see this script.
    ~Simulated() { ::unsetenv("QAV_TEST_CLOUD"); }

    // Rewrites the whole script, so a later set replaces the earlier extra lines rather than
    // adding to them.
    void set(const std::string& extra) const {
        std::ofstream(script) << "onedrive=" << (dir.path() / "OneDrive").string() << "\nonline=" << video.string()
                              << "\n" << extra;
    }
    nlohmann::json fetch(const std::string& id, const std::string& upload_id = "u1") const {
        // The harness maps any channel name to channel 1 on its sink, so this name only has to
        // parse.
        return {{"id", id}, {"uploadId", upload_id}, {"onProgress", "qav-channel:1"}};
    }
};

TEST(SimulatedCloud, APlaceholderNeedsTheClientStartedAndIsLocalOnceFetched) {
    Simulated s("running=no\n");
    auto picked = files::register_picked(*s.h->picked, s.video);
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->online_only);
    // With the client not running, the picked placeholder is reported missing.
    EXPECT_EQ(s.h->json("onedrive_missing", {{"ids", {picked->id}}}), true);
    EXPECT_EQ(s.h->failure("make_available", s.fetch(picked->id)), files::onedrive_not_running);

    EXPECT_EQ(s.h->json("start_onedrive", nlohmann::json::object()), nullptr);
    EXPECT_EQ(s.h->json("onedrive_status", nlohmann::json::object()), true);
    EXPECT_EQ(s.h->json("make_available", s.fetch(picked->id)), nullptr);
    EXPECT_EQ(s.h->sink->messages().back(), (nlohmann::json{{"sent", 2'500'000}, {"total", 2'500'000}}));
    // Registering the path again reads its current state, now local after the fetch.
    EXPECT_FALSE(files::register_picked(*s.h->picked, s.video)->online_only);
}

TEST(SimulatedCloud, AFetchCanFailWithACloudCodeOrBeCancelledPartWay) {
    // The fetch takes 400 ms, and the fail line names another path, so this fetch can only end by
    // being cancelled.
    Simulated s("running=yes\nfetch_ms=400\nfail=395:" + (fs::path("/nowhere") / "x.mp4").string() + "\n");
    std::string id = s.h->pick(s.video);
    // The first progress message cancels upload b1, the one under way, so exactly one message
    // arrives.
    s.h->sink->on_message = [&](const nlohmann::json&) { s.h->json("cancel_upload", {{"uploadId", "b1"}}); };
    EXPECT_EQ(s.h->failure("make_available", s.fetch(id, "b1")), "Upload cancelled.");
    EXPECT_EQ(s.h->sink->messages().size(), 1u);
    EXPECT_TRUE(files::register_picked(*s.h->picked, s.video)->online_only);  // not fetched after all

    s.h->sink->on_message = nullptr;
    // Now the fail line names the video itself, so the fetch fails with cloud code 395 and its
    // advice text.
    s.set("running=yes\nfail=395:" + s.video.string() + "\n");
    EXPECT_TRUE(s.h->failure("make_available", s.fetch(id)).starts_with("OneDrive (or your cloud storage app) couldn't"));
}

TEST(SimulatedCloud, StartingTheClientCanFailOrFindNothingInstalled) {
    Simulated s("start=fail\n");
    EXPECT_EQ(s.h->failure("start_onedrive", nlohmann::json::object()), "Couldn't start OneDrive: The program could not be started.");
    s.set("installed=no\n");
    EXPECT_EQ(s.h->failure("start_onedrive", nlohmann::json::object()), files::onedrive_not_installed);
    // With a start that takes 60 seconds, start_onedrive returns at once while the status stays
    // false.
    s.set("start_ms=60000\n");
    EXPECT_EQ(s.h->json("start_onedrive", nlohmann::json::object()), nullptr);
    EXPECT_EQ(s.h->json("onedrive_status", nlohmann::json::object()), false);  // still starting
}

}  // namespace
}  // namespace qav::test
