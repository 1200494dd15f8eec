// OneDrive: the client's status, online-only files in its folders, starting it, and making a
// placeholder local, all through the injected platform.
#include <gtest/gtest.h>

#include "files/make_available.hpp"
#include "files/onedrive.hpp"
#include "files/support.hpp"
#include "platform/cloud.hpp"
#include "platform/text.hpp"

namespace qav::test {
namespace {

// One line in the CSV shape of a Windows process listing, naming OneDrive.exe; the next constant
// is the text printed when nothing matches.
constexpr const char* running_list = "\"OneDrive.exe\",\"1234\",\"Console\",\"1\",\"80,000 K\"\r\n";
constexpr const char* not_running_list = "INFO: No tasks are running which match the specified criteria.\r\n";

// A OneDrive folder holding one online-only video and one local one.
struct CloudSetup {
    Harness h;
    fs::path cloud, local, elsewhere;
    std::string cloud_id, local_id, elsewhere_id;

    CloudSetup() {
        // OneDriveConsumer names dir/OneDrive, so trip.mp4 and local.mp4 lie under it. OneDrive2
        // shares that text prefix but is a different folder.
        h.platform->environment["OneDriveConsumer"] = (h.dir.path() / "OneDrive").string();
        cloud = h.dir.write("OneDrive/Videos/trip.mp4", std::string(2'500'000, 'v'));
        local = h.dir.write("OneDrive/Videos/local.mp4", "x");
        elsewhere = h.dir.write("OneDrive2/other.mp4", std::string(10, 'o'));
        // trip.mp4 is marked recall-on-data-access and other.mp4 offline; local.mp4 has no
        // attribute, so it counts as local.
        h.platform->attributes[cloud] = platform::attribute_recall_on_data_access;
        h.platform->attributes[elsewhere] = platform::attribute_offline;
        cloud_id = h.pick(cloud);
        local_id = h.pick(local);
        elsewhere_id = h.pick(elsewhere);
    }
};

TEST(OneDriveStatus, ReadsTheProcessListAndCountsAFailedQueryAsRunning) {
    Harness h;
    h.platform->processes = running_list;
    EXPECT_EQ(h.json("onedrive_status", nlohmann::json::object()), true);
    h.platform->processes = not_running_list;
    EXPECT_EQ(h.json("onedrive_status", nlohmann::json::object()), false);
    // The name matches without regard to case and without the CSV quoting.
    h.platform->processes = "onedrive.EXE\n";
    EXPECT_EQ(h.json("onedrive_status", nlohmann::json::object()), true);
    // nullopt makes the process query fail, and a failed query is reported as running.
    h.platform->processes = std::nullopt;
    EXPECT_EQ(h.json("onedrive_status", nlohmann::json::object()), true);
}

TEST(OneDriveMissing, OnlyAnOnlineOnlyFileInAOneDriveFolderWithTheClientStopped) {
    CloudSetup s;
    auto missing = [&](std::vector<std::string> ids) { return s.h.json("onedrive_missing", {{"ids", ids}}); };
    s.h.platform->processes = not_running_list;
    // An empty list, or only an unknown id, is not missing.
    EXPECT_EQ(missing({}), false);
    EXPECT_EQ(missing({"f77"}), false);
    EXPECT_EQ(missing({s.local_id, s.elsewhere_id}), false);   // local, and online-only outside OneDrive
    // No id named an online-only file under OneDrive, so the process list was never queried.
    EXPECT_EQ(s.h.platform->process_queries, 0);
    // The unknown id is skipped and the repeated cloud id does not cause a second query.
    EXPECT_EQ(missing({"f77", s.local_id, s.cloud_id, s.cloud_id}), true);
    EXPECT_EQ(s.h.platform->process_queries, 1);               // at most once per call
    s.h.platform->processes = running_list;
    EXPECT_EQ(missing({s.cloud_id}), false);
    s.h.platform->processes = std::nullopt;
    // An unreadable process list counts as running, so nothing is reported missing.
    EXPECT_EQ(missing({s.cloud_id}), false);
    // None of these checks read file content.
    EXPECT_EQ(s.h.platform->bytes_read, 0u);
}

TEST(UnderOneDrive, ComparesWholeComponentsOfEveryFolderVariable) {
    FakePlatform platform;
    // With no folder variables set, no path is under OneDrive.
    EXPECT_FALSE(files::under_onedrive(platform, "/home/me/OneDrive/a.mp4"));
    platform.environment = {{"OneDrive", ""}, {"OneDriveCommercial", "/home/me/OneDrive - Work"}};
    EXPECT_TRUE(files::under_onedrive(platform, "/home/me/OneDrive - Work/Videos/a.mp4"));
    EXPECT_FALSE(files::under_onedrive(platform, "/home/me/OneDrive/a.mp4"));  // empty variable skipped
    // "OneDrive - Work2" begins with the text "OneDrive - Work" but is another path component, so
    // it does not match.
    EXPECT_FALSE(files::under_onedrive(platform, "/home/me/OneDrive - Work2/a.mp4"));
}

TEST(StartOneDrive, StartsTheFirstInstalledCandidate) {
    Harness h;
    auto x86 = h.dir.path() / "x86";
    auto program = h.dir.write("x86/Microsoft OneDrive/OneDrive.exe", "MZ");
    h.platform->environment = {{"LOCALAPPDATA", (h.dir.path() / "local").string()},
                               {"ProgramFiles", (h.dir.path() / "pf").string()},
                               {"ProgramFiles(x86)", x86.string()}};
    std::filesystem::create_directories(h.dir.path() / "pf/Microsoft OneDrive/OneDrive.exe");  // a folder, not a file
    // LOCALAPPDATA has no program, and under ProgramFiles the name is a folder. Only the x86
    // candidate is a file, and it is the one started; success resolves null.
    EXPECT_EQ(h.json("start_onedrive", nlohmann::json::object()), nullptr);
    EXPECT_EQ(h.platform->started, std::vector<fs::path>{program});

    // The LOCALAPPDATA candidate now exists and is tried first. Its start fails, and the OS text
    // and code come back as "text (os error N)".
    auto local = h.dir.write("local/Microsoft/OneDrive/OneDrive.exe", "MZ");
    h.platform->start_error = platform::OsError{5, "Access is denied."};
    EXPECT_EQ(h.failure("start_onedrive", nlohmann::json::object()),
              "Couldn't start OneDrive: Access is denied. (os error 5)");
    EXPECT_EQ(h.platform->started.size(), 1u);  // no further candidate was tried
}

TEST(StartOneDrive, FindsTheProgramUnderAFolderWithANonAsciiName) {
    // A user profile folder with a non-ASCII name: the variable is UTF-8, not code-page text.
    Harness h;
    auto program = h.dir.write("\xC3\x89lodie/Microsoft/OneDrive/OneDrive.exe", "MZ");
    // The environment value is the UTF-8 text of the path, and it must lead back to the same
    // folder when turned into a path.
    h.platform->environment = {{"LOCALAPPDATA", platform::path_text(h.dir.path() / platform::text_path("\xC3\x89lodie"))}};
    EXPECT_EQ(h.json("start_onedrive", nlohmann::json::object()), nullptr);
    EXPECT_EQ(h.platform->started, std::vector<fs::path>{program});
}

TEST(StartOneDrive, FailsWhenNothingIsInstalled) {
    Harness h;
    // ProgramFiles names a real folder that holds no OneDrive program, and the other candidate
    // variables are unset.
    h.platform->environment = {{"ProgramFiles", h.dir.path().string()}};
    EXPECT_EQ(h.failure("start_onedrive", nlohmann::json::object()),
              "OneDrive isn't installed here. Install it from Microsoft, or move the videos out of OneDrive.");
}

nlohmann::json make_available_args(const std::string& id, const std::string& upload_id = "u1") {
    // onProgress names the channel whose progress messages the harness sink records.
    return {{"id", id}, {"uploadId", upload_id}, {"onProgress", "qav-channel:1"}};
}

TEST(MakeAvailable, ALocalFileResolvesAtOnceWithoutProgressOrRegistration) {
    CloudSetup s;
    // A local file resolves null at once: no progress messages and no bytes read.
    EXPECT_EQ(s.h.json("make_available", make_available_args(s.local_id)), nullptr);
    EXPECT_TRUE(s.h.sink->messages().empty());
    EXPECT_EQ(s.h.platform->bytes_read, 0u);
}

TEST(MakeAvailable, ReadsAPlaceholderThroughInMebibyteChunks) {
    CloudSetup s;
    s.h.platform->processes = running_list;
    EXPECT_EQ(s.h.json("make_available", make_available_args(s.cloud_id)), nullptr);
    auto messages = s.h.sink->messages();
    ASSERT_EQ(messages.size(), 3u);
    // 2,500,000 bytes read in 1,048,576-byte chunks gives progress at 1,048,576, 2,097,152 and
    // 2,500,000: three messages, the last covering the remaining 402,848 bytes.
    EXPECT_EQ(messages[0], (nlohmann::json{{"sent", 1 << 20}, {"total", 2'500'000}}));
    EXPECT_EQ(messages[2], (nlohmann::json{{"sent", 2'500'000}, {"total", 2'500'000}}));
    // Once the read finishes, the upload id is no longer registered.
    EXPECT_FALSE(s.h.picked->uploads.contains("u1"));
}

TEST(MakeAvailable, RefusesOnlyForOneDriveFilesWhileTheClientIsStopped) {
    CloudSetup s;
    s.h.platform->processes = not_running_list;
    EXPECT_EQ(s.h.failure("make_available", make_available_args(s.cloud_id)),
              "OneDrive isn't running, so this video can't be downloaded from the cloud.     Start OneDrive (Start "
              "menu, then OneDrive), wait until it's signed in, then press Post again.");
    // The refusal comes before any read, and it leaves no registration behind.
    EXPECT_EQ(s.h.platform->bytes_read, 0u);
    EXPECT_FALSE(s.h.picked->uploads.contains("u1"));
    // Another cloud client's placeholder: no process query, straight to reading.
    EXPECT_EQ(s.h.json("make_available", make_available_args(s.elsewhere_id)), nullptr);
    // The count stays at 1, from the refused call: a placeholder outside OneDrive triggers no
    // query.
    EXPECT_EQ(s.h.platform->process_queries, 1);
    // A process list that cannot be read counts as running.
    s.h.platform->processes = std::nullopt;
    // With the process list unreadable, the cloud file is read instead of refused.
    EXPECT_EQ(s.h.json("make_available", make_available_args(s.cloud_id)), nullptr);
}

TEST(MakeAvailable, FailuresCarryTheRightText) {
    CloudSetup s;
    s.h.platform->processes = running_list;
    // An id that was never issued fails with the registry's text.
    EXPECT_EQ(s.h.failure("make_available", make_available_args("f404")), "that file is no longer available");
    // Signed out: the read fails with a cloud code and the message carries the advice.
    s.h.platform->read_error = platform::OsError{362, "The cloud file provider is not running."};
    EXPECT_TRUE(s.h.failure("make_available", make_available_args(s.cloud_id)).starts_with("OneDrive (or your"));
    EXPECT_FALSE(s.h.picked->uploads.contains("u1"));
    fs::remove(s.cloud);
    // Once the file is gone, the failure is the missing-file text for its path.
    EXPECT_EQ(s.h.failure("make_available", make_available_args(s.cloud_id)), missing_file_text(s.cloud));
}

TEST(MakeAvailable, CancelUploadStopsTheDownloadWithinOneChunk) {
    CloudSetup s;
    s.h.platform->processes = running_list;
    // The cancel fires on the first progress message, so the read stops after the first 1 MiB
    // chunk: one message and exactly 1,048,576 bytes read.
    s.h.sink->on_message = [&](const nlohmann::json&) { s.h.json("cancel_upload", {{"uploadId", "batch-7"}}); };
    EXPECT_EQ(s.h.failure("make_available", make_available_args(s.cloud_id, "batch-7")), "Upload cancelled.");
    EXPECT_EQ(s.h.sink->messages().size(), 1u);
    EXPECT_EQ(s.h.platform->bytes_read, 1u << 20);
    EXPECT_FALSE(s.h.picked->uploads.contains("batch-7"));
    EXPECT_EQ(s.h.json("cancel_upload", {{"uploadId", "batch-7"}}), nullptr);  // gone: no effect
}

}  // namespace
}  // namespace qav::test
