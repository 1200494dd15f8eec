#pragma once
// Where a download's body is written: a file of its own beside the destination that takes the
// destination's place only once complete (platform::NewFile). Behind an interface so that tests
// can put a disk that hangs in its place.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "platform/os_error.hpp"

namespace qav::files {

class DownloadTarget {
public:
    virtual ~DownloadTarget() = default;  // removes the file, unless it took the destination's place
    virtual std::expected<void, platform::OsError> write(std::span<const std::uint8_t> bytes) = 0;
    virtual std::expected<void, platform::OsError> sync_and_close() = 0;
    virtual std::expected<void, platform::OsError> replace(const std::filesystem::path& destination) = 0;
};

using MakeDownloadTarget = std::function<std::expected<std::unique_ptr<DownloadTarget>, platform::OsError>(
    const std::filesystem::path& destination)>;

// The real one: a platform::NewFile beside the destination.
std::expected<std::unique_ptr<DownloadTarget>, platform::OsError> new_file_beside(const std::filesystem::path& destination);

}  // namespace qav::files
