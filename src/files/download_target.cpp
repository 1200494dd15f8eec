/*
 * Adapts platform::NewFile to the DownloadTarget interface, so that DownloadSink writes, syncs and
 * renames through a virtual seam that tests can replace.
 */
#include "files/download_target.hpp"

#include "platform/new_file.hpp"

namespace qav::files {
namespace {

class NewFileTarget final : public DownloadTarget {
public:
    explicit NewFileTarget(platform::NewFile file) : file_(std::move(file)) {}
    std::expected<void, platform::OsError> write(std::span<const std::uint8_t> bytes) override {
        return file_.write(bytes);
    }
    std::expected<void, platform::OsError> sync_and_close() override { return file_.sync_and_close(); }
    std::expected<void, platform::OsError> replace(const std::filesystem::path& destination) override {
        return file_.replace(destination);
    }

private:
    platform::NewFile file_;
};

}  // namespace

// Creation errors from NewFile pass on unchanged; on success, the new file is moved into a heap
// target that the caller owns.
std::expected<std::unique_ptr<DownloadTarget>, platform::OsError> new_file_beside(const std::filesystem::path& destination) {
    auto created = platform::NewFile::create_beside(destination);
    if (!created) return std::unexpected(created.error());
    return std::make_unique<NewFileTarget>(std::move(*created));
}

}  // namespace qav::files
