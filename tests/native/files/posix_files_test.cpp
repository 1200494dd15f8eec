// What only POSIX systems have: pipes and devices, which a path can name (picked or swapped in
// later, none is ever read); file modes; and the file size limit, which cuts a write short.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <csignal>
#include <fstream>
#include <future>

#include "files/download.hpp"
#include "files/media_server.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

// A download whose process is killed (a window closed mid-download, a crash) leaves the folder
// exactly as it was: no temporary file, whatever its size, and the old file untouched.
TEST(Download, KilledWithItsProcessLeavesTheFolderAsItWas) {
    TempDir dir;
    dir.write("clip.mp4", "the old clip");
    MediaServer server;
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        shell::Runtime runtime(2, 2);
        files::DownloadJob job{server.url("/slow"), dir.path() / "clip.mp4", files::file_download_limits};
        auto told = std::make_shared<bool>(false);
        files::DownloadProgress progress = [fd = started[1], told](std::uint64_t received, std::optional<std::uint64_t>) {
            if (received == 0 || std::exchange(*told, true)) return;
            char byte = 1;
            (void)!write(fd, &byte, 1);  // the body is on its way to disk
        };
        asio::co_spawn(runtime.executor(), files::download(runtime, std::move(job), std::move(progress)),
                       asio::use_future)
            .get();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(started[0]);
    close(started[1]);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"clip.mp4"});
    EXPECT_EQ(read_file(dir.path() / "clip.mp4"), "the old clip");
}

// A pipe or a device would block or never end whoever reads it later: it never gets a handle.
TEST(PickFile, RefusesPipesDevicesAndFoldersWithoutUsingAHandle) {
    Harness h;
    auto fifo = h.dir.path() / "clip.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    h.dialogs.answers = {shell::Paths{fifo}, shell::Paths{"/dev/zero"}, shell::Paths{h.dir.path()},
                         shell::Paths{h.dir.write("real.mp4", "x")}};
    const std::string refusal = "this is not an ordinary file (it may be a folder, a device or a pipe), so it can't be used here";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.failure("pick_file", {{"kind", "media"}}), refusal);
    EXPECT_EQ(h.json("pick_file", {{"kind", "media"}})["id"], "f0");
    h.dialogs.answers = {shell::Paths{fifo}};
    EXPECT_EQ(h.failure("pick_videos", {{"mode", "files"}}), refusal);
}

// A file swapped for a pipe after it was picked: opening the pipe must not wait for a writer, which
// would freeze the window that runs video_info.
TEST(VideoInfoCommand, APipeInPlaceOfThePickedFileNeitherBlocksNorIsRead) {
    Harness h;
    auto path = h.dir.write("clip.mp4", "a video");
    auto id = h.pick(path);
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto answers = std::async(std::launch::async, [&] {
        return std::pair{h.json("video_info", {{"id", id}}), h.failure("read_picked", {{"id", id}, {"maxBytes", 1000}})};
    });
    if (answers.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::ofstream unblock(path);  // a writer lets the blocked open return so the test can end
        FAIL() << "opening the pipe blocked";
    }
    auto [info, failure] = answers.get();
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(failure, "this is not an ordinary file (it may be a folder, a device or a pipe), so it can't be used here");
}

TEST(SaveTextOnPosix, ReplacingKeepsTheModeAndAFailedWriteKeepsTheOldFile) {
    Harness h;
    fs::path destination = h.dir.write("Documents/backup.json", "the old backup");
    auto save = [&](const std::string& contents) {
        h.dialogs.push_save(destination);
        return h.call("save_text", {{"defaultName", "wallet backup.json"}, {"contents", contents}});
    };
    fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(save("the new backup"));
    EXPECT_EQ(read_file(destination), "the new backup");
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A write that fails part-way (here: over the process's file size limit) leaves the old file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    auto failed = save("a backup too big to write");
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "File too large (os error 27)");
    EXPECT_EQ(read_file(destination), "the new backup");
    auto left = std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator());
    EXPECT_EQ(left, 1);  // no temporary file stays behind
}

}  // namespace
}  // namespace qav::test
