#pragma once
// The shared state of the native file services: picked-file handles and running uploads.
//
// The page never sees a local path: a picked file is known to it by a handle ("f0", "f1", ...)
// that maps to the path here. Each registry has its own mutex, held for one map operation only,
// never together and never across a file-system call or a wait.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/services.hpp"
#include "shell/cancel_registry.hpp"
#include "shell/reply.hpp"

namespace qav::files {

struct PickedEntry {
    std::string name;               // final component as UTF-8, or "upload.bin"
    std::filesystem::path path;
};

// What the page learns about a picked file.
struct PickedFile {
    std::string id;
    std::string name;
    std::uint64_t size = 0;
    std::string mime;
    bool online_only = false;
    // The same for every pick of one path and different for different paths, without telling the
    // path: the page finds a file picked twice by it.
    std::string key;
};

shell::Json to_json(const PickedFile& file);

// A picked file's identity for the page: a hash of its absolute, normalised path.
std::string picked_key(const std::filesystem::path& path);

class PickedRegistry {
public:
    void insert(std::string handle, PickedEntry entry);
    std::optional<PickedEntry> find(std::string_view handle) const;
    void erase(std::string_view handle);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, PickedEntry> entries_;
};

// Running uploads and cloud downloads by the page's id, so one cancel reaches whichever runs.
using UploadRegistry = shell::CancelRegistry;
// One registration in the UploadRegistry for the life of an operation, whatever its outcome.
using UploadTicket = shell::CancelTicket;

struct Picked {
    Picked();
    explicit Picked(std::shared_ptr<platform::Services> services);

    std::atomic<std::uint64_t> next_handle{0};
    PickedRegistry files;
    UploadRegistry uploads;
    std::shared_ptr<platform::Services> platform;
};

// An open picked file and its size read from the open handle.
struct OpenPicked {
    std::unique_ptr<platform::ReadFile> file;
    std::uint64_t size = 0;
};

std::expected<PickedFile, std::string> register_picked(Picked& picked, const std::filesystem::path& path);
std::expected<PickedEntry, std::string> lookup_picked(const Picked& picked, std::string_view handle);
std::expected<OpenPicked, std::string> open_picked(Picked& picked, const PickedEntry& entry);

// "upload.bin" when the path has no final component.
std::string picked_name(const std::filesystem::path& path);

inline constexpr std::string_view no_longer_available = "that file is no longer available";
// What an upload or a cloud download cancelled through the UploadRegistry fails with.
inline constexpr std::string_view upload_cancelled = "Upload cancelled.";

}  // namespace qav::files
