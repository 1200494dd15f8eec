#include "platform/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace qav::platform {
namespace {

constexpr int create_attempts = 100;
// Written data is handed to the disk in steps of this size while writing goes on, so that the
// final flush waits for the last step only, not for the whole file.
constexpr std::uint64_t write_behind_step = 8ull << 20;
// Room for ".{16 hex}.part" within the 255 bytes a name may have.
constexpr std::size_t max_stem_bytes = 200;

std::string random_hex() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// The target's name without its extension, cut short enough for the suffix, never inside a UTF-8
// sequence.
std::string stem_of(const std::filesystem::path& target) {
    std::string stem = target.filename().stem().native();
    if (stem.size() > max_stem_bytes) {
        std::size_t cut = max_stem_bytes;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem;
}

std::expected<void, OsError> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(os_error(errno));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// A rename is a change of its folder: flushed too, so a file reported saved is still there after a
// power loss. File systems that cannot flush a folder say so with EINVAL; nothing is lost then.
std::expected<void, OsError> sync_folder_of(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error(errno));
    int synced = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL) return std::unexpected(os_error(error));
    return {};
}

}  // namespace

struct NewFile::Native {
    int fd = -1;
    std::filesystem::path folder;
    std::string stem;
    std::filesystem::path path;  // empty while the file has no name
    bool owned = true;           // a named file is removed when this ends
    std::uint64_t written = 0, handed_to_disk = 0;

    // Starts writing the bytes of the last step to the disk without waiting for them.
    void write_behind() {
        if (written - handed_to_disk < write_behind_step) return;
        ::sync_file_range(fd, static_cast<off_t>(handed_to_disk), static_cast<off_t>(written - handed_to_disk),
                          SYNC_FILE_RANGE_WRITE);
        handed_to_disk = written;
    }

    // Creates a file under a name that nothing had; link_from: link that file there instead.
    std::expected<void, OsError> name_it(const char* link_from = nullptr) {
        for (int attempt = 0; attempt < create_attempts; ++attempt) {
            std::filesystem::path candidate = folder / (stem + "." + random_hex() + ".part");
            int made = link_from ? ::linkat(AT_FDCWD, link_from, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW)
                                 : ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (made >= 0) {
                if (!link_from) fd = made;
                path = std::move(candidate);
                return {};
            }
            if (errno != EEXIST) return std::unexpected(os_error(errno));
        }
        return std::unexpected(os_error(EEXIST));
    }

    ~Native() {
        if (fd >= 0) ::close(fd);
        if (owned && !path.empty()) ::unlink(path.c_str());
    }
};

NewFile::NewFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

std::expected<NewFile, OsError> NewFile::create_beside(const std::filesystem::path& target) {
    auto native = std::make_unique<Native>();
    native->folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    native->stem = stem_of(target);
    // Unnamed until complete: however this process ends, nothing is left behind. A file system
    // without unnamed files gets a named one, removed on every failure.
    native->fd = ::open(native->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (native->fd < 0) {
        if (auto named = native->name_it(); !named) return std::unexpected(named.error());
    }
    return NewFile(std::move(native));
}

std::expected<void, OsError> NewFile::write(std::span<const std::uint8_t> bytes) {
    auto done = write_all(native_->fd, bytes);
    if (!done) return done;
    native_->written += bytes.size();
    native_->write_behind();
    return {};
}

std::expected<void, OsError> NewFile::take_permissions_of(const std::filesystem::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return {};  // nothing there yet: the usual permissions
    if (::fchmod(native_->fd, st.st_mode & 07777) != 0) return std::unexpected(os_error(errno));
    return {};
}

std::expected<void, OsError> NewFile::sync_and_close() {
    // An unnamed file stays open until it is linked in.
    if (native_->path.empty()) {
        if (::fsync(native_->fd) != 0) return std::unexpected(os_error(errno));
        return {};
    }
    int fd = std::exchange(native_->fd, -1);
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        return std::unexpected(os_error(error));
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(os_error(errno));
    return {};
}

// A link cannot replace a file: an unnamed file is linked in under a name of its own first, then
// renamed over target like a named one.
std::expected<void, OsError> NewFile::replace(const std::filesystem::path& target) {
    if (native_->path.empty()) {
        std::string self = "/proc/self/fd/" + std::to_string(native_->fd);
        if (auto named = native_->name_it(self.c_str()); !named) return named;
        if (::close(std::exchange(native_->fd, -1)) != 0 && errno != EINTR) return std::unexpected(os_error(errno));
    }
    if (::rename(native_->path.c_str(), target.c_str()) != 0) return std::unexpected(os_error(errno));
    native_->owned = false;
    return sync_folder_of(target);
}

std::expected<void, OsError> write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error(errno));
    auto done = write_all(fd, bytes);
    if (done && ::fsync(fd) != 0) done = std::unexpected(os_error(errno));
    if (::close(fd) != 0 && errno != EINTR && done) done = std::unexpected(os_error(errno));
    return done;
}

}  // namespace qav::platform
