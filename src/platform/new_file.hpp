#pragma once
// A file that appears under its real name only when complete: written beside the file it will
// replace, then renamed over it in one step. Readers of the real name see the old file or the new
// one, never a part of either. Until then it is no file anyone can find or that outlives this
// process: on Linux it has no name at all (where the file system allows), on Windows it is deleted
// when its handle closes, a crash included.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/os_error.hpp"

namespace qav::platform {

class NewFile {
public:
    // Creates an empty file beside target. Where it needs a name, it gets one that nothing had:
    // "{target's name without its extension}.{random}.part". Another download, or a file of the
    // user's such as "clip.part", is never opened by mistake.
    static std::expected<NewFile, OsError> create_beside(const std::filesystem::path& target);

    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;
    // Closes the file and removes it, unless it was renamed into place.
    ~NewFile();

    std::expected<void, OsError> write(std::span<const std::uint8_t> bytes);
    // Gives the file the permission bits of target when target exists, as if target had been
    // rewritten in place.
    std::expected<void, OsError> take_permissions_of(const std::filesystem::path& target);
    // Waits until everything written has reached the disk, then closes the file (or, one without
    // a name, keeps it open for replace).
    std::expected<void, OsError> sync_and_close();
    // Puts the file in place of target, replacing what is there. On failure the destructor still
    // removes it.
    std::expected<void, OsError> replace(const std::filesystem::path& target);

private:
    struct Native;
    explicit NewFile(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// Rewrites an existing file in place and waits until the bytes are on disk: for a folder that
// takes no new file but holds one that may be written. Not one step: a failure part-way leaves
// the file part old, part new.
std::expected<void, OsError> write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace qav::platform
