#pragma once
// A file that appears under its real name only when complete: written under a temporary name of
// its own beside the file it will replace, then renamed over it in one step. Readers of the real
// name see the old file or the new one, never a part of either.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/os_error.hpp"

namespace qav::platform {

class NewFile {
public:
    // Creates an empty file beside target, exclusively, under a name that nothing had:
    // "{target's name without its extension}.{random}.part". Another download, or a file of the
    // user's such as "clip.part", is never opened by mistake.
    static std::expected<NewFile, OsError> create_beside(const std::filesystem::path& target);

    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;
    // Closes the file and removes it, unless it was renamed into place or released.
    ~NewFile();

    const std::filesystem::path& path() const;

    std::expected<void, OsError> write(std::span<const std::uint8_t> bytes);
    // Gives the file the permission bits of target when target exists, as if target had been
    // rewritten in place.
    std::expected<void, OsError> take_permissions_of(const std::filesystem::path& target);
    // Waits until everything written has reached the disk, then closes the file.
    std::expected<void, OsError> sync_and_close();
    // Renames the file over target, replacing what is there. On failure the file stays where it
    // is, and is still removed by the destructor unless released.
    std::expected<void, OsError> replace(const std::filesystem::path& target);
    // Leaves the file on disk when this object ends.
    void release();

private:
    struct Native;
    explicit NewFile(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

}  // namespace qav::platform
