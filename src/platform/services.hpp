#pragma once
// The operating-system services the file commands use, behind one interface so tests can present
// what this machine cannot show: cloud placeholders, a OneDrive folder, a running or stopped
// OneDrive client, an installed or missing OneDrive program.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/path_components.hpp"
#include "shell/shared_bytes.hpp"

namespace qav::platform {

struct FileMeta {
    std::uint64_t size = 0;         // for a cloud placeholder: the full size, not the bytes on disk
    std::uint32_t attributes = 0;   // the system's file attribute bits; none of cloud.hpp's on POSIX
    bool regular = false;
    bool directory = false;
};

// A file open for reading. Other processes may keep reading, writing and deleting it meanwhile.
class ReadFile {
public:
    virtual ~ReadFile() = default;
    // Reads at the current position; 0 means end of file.
    virtual std::expected<std::size_t, OsError> read(std::span<std::uint8_t> into) = 0;
    // Reads at an absolute offset without moving the current position; 0 means end of file.
    virtual std::expected<std::size_t, OsError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    virtual std::expected<std::uint64_t, OsError> size() = 0;
    // Reads up to max bytes at the current position onto the end of out; 0 means end of file.
    // Backends that can copy without passing the bytes through the process do so.
    virtual std::expected<std::size_t, OsError> read_into(shell::SharedBytes& out, std::size_t max);
    // The system descriptor that reads exactly what read() gives, for copies the kernel makes
    // (copy_to_pipe); -1 where there is none (Windows, files whose reads do more than read).
    virtual int descriptor() const { return -1; }
};

enum class KnownFolder { downloads, documents, videos };

class Services {
public:
    virtual ~Services() = default;

    // Follows symbolic links.
    virtual std::expected<FileMeta, OsError> metadata(const std::filesystem::path& path) = 0;
    // Regular files only (following symbolic links); never waits for a writer to appear.
    virtual std::expected<std::unique_ptr<ReadFile>, OsError> open_read(const std::filesystem::path& path) = 0;
    // The folder's direct entries as full paths, in the system's order.
    virtual std::expected<std::vector<std::filesystem::path>, OsError> list_folder(const std::filesystem::path& folder) = 0;

    // Set and possibly empty, or not set.
    virtual std::optional<std::string> env(std::string_view name) = 0;

    // The standard output of the process-list query for the OneDrive client, or why it could not
    // be run. Only the text matters: callers look for the program's name in it.
    virtual std::expected<std::string, OsError> process_list() = 0;

    // Starts a program with no arguments and does not wait for it.
    virtual std::expected<void, OsError> start_detached(const std::filesystem::path& program) = 0;

    virtual std::optional<std::filesystem::path> known_folder(KnownFolder folder) = 0;

    // Asks the file manager to open the file's folder with the file selected. Returns at once:
    // nothing waits for the file manager, and whether it showed the file is not reported.
    virtual void show_in_folder(const std::filesystem::path& file) = 0;

    virtual PathStyle path_style() const = 0;
};

// The services of the system the client runs on.
std::shared_ptr<Services> system_services();

}  // namespace qav::platform
