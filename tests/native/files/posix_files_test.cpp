// What only POSIX systems have: pipes and devices, which a path can name (picked or swapped in
// later, none is ever read); file modes; and the file size limit, which cuts a write short.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <linux/fs.h>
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

// Sets or clears a folder's immutable flag: no file can then be created in it, though the files it
// holds stay writable. (Modes would not stop root.)
bool set_immutable(const fs::path& folder, bool on) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// A backup saved over the file of a folder that takes no new file is written in place, as an
// editor would; a new name in such a folder fails with the system's refusal.
TEST(SaveTextOnPosix, AFolderThatTakesNoNewFileStillHasItsFileRewritten) {
    Harness h;
    fs::path folder = h.dir.path() / "Backups";
    fs::create_directories(folder);
    fs::path backup = h.dir.write("Backups/backup.json", "old");
    bool root = geteuid() == 0;
    if (root ? !set_immutable(folder, true) : chmod(folder.c_str(), 0555) != 0)
        GTEST_SKIP() << "this file system cannot forbid new files";
    h.dialogs.push_save(backup);
    auto rewritten = h.call("save_text", {{"defaultName", "b.json"}, {"contents", "new"}});
    h.dialogs.push_save(folder / "other.json");
    auto refused = h.call("save_text", {{"defaultName", "b.json"}, {"contents", "new"}});
    if (root) set_immutable(folder, false);
    else chmod(folder.c_str(), 0755);
    ASSERT_TRUE(rewritten) << rewritten.error();
    EXPECT_EQ(read_file(backup), "new");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("(os error "), std::string::npos) << refused.error();
    EXPECT_EQ(names_in(folder), std::set<std::string>{"backup.json"});
}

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
