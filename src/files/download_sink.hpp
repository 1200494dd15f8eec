#pragma once
// The body of a download on its way to the destination: counted against the size limit, written to
// a temporary file of this download's own beside the destination (platform::NewFile), and renamed
// over the destination only when complete and on disk. The temporary file is created when the body
// starts; however the download ends short of the rename's success, nothing of it is left. A file
// already at the destination is touched only by that final rename.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/new_file.hpp"

namespace qav::files {

class DownloadSink {
public:
    DownloadSink(std::filesystem::path destination, std::uint64_t size_limit);

    // When the answer's head has arrived: a declared length over the limit is refused here.
    std::expected<void, std::string> expect(std::optional<std::uint64_t> declared_length) const;
    // Each chunk of the body as it arrives; the first chunk past the limit is refused, unwritten.
    std::expected<void, std::string> write(std::span<const std::uint8_t> chunk);
    std::uint64_t received() const { return received_; }

    // After the whole body: flushed to disk, closed, renamed over the destination.
    std::expected<void, std::string> commit();
    // Closes and removes the temporary file, if there is one.
    void discard() { file_.reset(); }

    const std::filesystem::path& destination() const { return destination_; }

private:
    std::expected<void, std::string> open();

    std::filesystem::path destination_;
    std::uint64_t size_limit_;
    std::uint64_t received_ = 0;
    std::optional<platform::NewFile> file_;
};

}  // namespace qav::files
