/*
 * Answers the questions of Services on POSIX through system calls, /proc and GLib, and reports
 * failures as OsError values built from errno. system_services creates one instance on its first
 * call and gives the same shared pointer to every caller. An opened file is wrapped in
 * PosixReadFile, which owns the descriptor from then on.
 */
#include "platform/services.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <glib.h>

#include "platform/launch.hpp"
#include "platform/posix/read_file.hpp"

extern char** environ;

namespace qav::platform {
namespace {

// Only nonempty all-digit names under /proc are process folders; entries such as "self" are
// skipped.
bool all_digits(const char* name) {
    if (*name == '\0') return false;
    for (; *name; ++name)
        if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
    return true;
}

class PosixServices final : public Services {
public:
    std::expected<FileMeta, OsError> metadata(const std::filesystem::path& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::unexpected(os_error(errno));
        // Size and file kind come from stat, which follows symbolic links; the second field is
        // left 0 on this platform.
        return FileMeta{static_cast<std::uint64_t>(st.st_size), 0, S_ISREG(st.st_mode), S_ISDIR(st.st_mode)};
    }

    std::expected<std::unique_ptr<ReadFile>, OsError> open_read(const std::filesystem::path& path) override {
        // Without O_NONBLOCK, opening a pipe waits until some program opens it for writing.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::unexpected(os_error(errno));
        auto file = std::make_unique<PosixReadFile>(fd);  // closes fd on every way out
        struct stat st {};
        if (::fstat(fd, &st) != 0) return std::unexpected(os_error(errno));
        if (!S_ISREG(st.st_mode)) return std::unexpected(not_a_regular_file());
        int flags = ::fcntl(fd, F_GETFL);
        // Blocking mode is restored once the file is known to be regular, so later reads wait for
        // data in the usual way.
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(os_error(errno));
        return file;
    }

    std::expected<std::vector<std::filesystem::path>, OsError> list_folder(const std::filesystem::path& folder) override {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return std::unexpected(os_error(errno));
        std::vector<std::filesystem::path> entries;
        for (;;) {
            // errno is cleared before each readdir because a null return means either the end of
            // the folder or an error, and only errno tells them apart.
            errno = 0;
            dirent* entry = ::readdir(dir);
            if (!entry) break;
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            entries.push_back(folder / name);
        }
        // Saved before closedir, which may change errno.
        int error = errno;
        ::closedir(dir);
        if (error != 0) return std::unexpected(os_error(error));
        return entries;
    }

    std::optional<std::string> env(std::string_view name) override {
        // The name is copied into a std::string because getenv needs a null-terminated string.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    }

    // No tasklist here: the names of the running processes, one a line, from /proc.
    std::expected<std::string, OsError> process_list() override {
        DIR* proc = ::opendir("/proc");
        if (!proc) return std::unexpected(os_error(errno));
        std::string names;
        // A process that exits during the scan leaves a comm file that can't be read; getline then
        // fails and the process is skipped.
        while (dirent* entry = ::readdir(proc)) {
            if (!all_digits(entry->d_name)) continue;
            std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
            std::string line;
            if (std::getline(comm, line)) names += line + "\n";
        }
        ::closedir(proc);
        return names;
    }

    std::expected<void, OsError> start_detached(const std::filesystem::path& program) override {
        std::string file = program.native();
        char* argv[] = {file.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn reports failure as its return value, not through errno. The program gets
        // only its own path as an argument and inherits this environment.
        int error = ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ);
        if (error != 0) return std::unexpected(os_error(error));
        // Nobody waits for the program; reap it when it ends so it leaves no zombie.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return {};
    }

    std::optional<std::filesystem::path> known_folder(KnownFolder folder) override {
        // GLib's lookup of the user's special folders comes first. When it has none, the code uses
        // an English-named folder under HOME, or nothing when HOME is unset or empty.
        GUserDirectory which = folder == KnownFolder::downloads   ? G_USER_DIRECTORY_DOWNLOAD
                               : folder == KnownFolder::documents ? G_USER_DIRECTORY_DOCUMENTS
                                                                  : G_USER_DIRECTORY_VIDEOS;
        if (const char* dir = g_get_user_special_dir(which)) return std::filesystem::path(dir);
        const char* home = std::getenv("HOME");
        if (!home || !*home) return std::nullopt;
        const char* name = folder == KnownFolder::downloads ? "Downloads"
                           : folder == KnownFolder::documents ? "Documents" : "Videos";
        return std::filesystem::path(home) / name;
    }

    void show_in_folder(const std::filesystem::path& file) override { show_in_folder_later(file); }

    PathStyle path_style() const override { return PathStyle::posix; }
};

}  // namespace

std::shared_ptr<Services> system_services() {
    // A function-local static, so it is created once, in a thread-safe way, on the first call.
    static std::shared_ptr<Services> services = std::make_shared<PosixServices>();
    return services;
}

}  // namespace qav::platform
