#include "files/download_sink.hpp"

#include "files/download_failure.hpp"

namespace qav::files {

DownloadSink::DownloadSink(std::filesystem::path destination, std::uint64_t size_limit)
    : destination_(std::move(destination)), size_limit_(size_limit) {}

std::expected<void, std::string> DownloadSink::expect(std::optional<std::uint64_t> declared_length) const {
    if (declared_length && *declared_length > size_limit_) return std::unexpected(std::string(download_too_big));
    return {};
}

std::expected<void, std::string> DownloadSink::open() {
    auto created = platform::NewFile::create_beside(destination_);
    if (!created) return std::unexpected(created.error().text());
    file_.emplace(std::move(*created));
    return {};
}

std::expected<void, std::string> DownloadSink::write(std::span<const std::uint8_t> chunk) {
    if (chunk.size() > size_limit_ - received_) return std::unexpected(std::string(download_too_big));
    if (!file_) {
        if (auto opened = open(); !opened) return opened;
    }
    if (auto written = file_->write(chunk); !written) return std::unexpected(written.error().text());
    received_ += chunk.size();
    return {};
}

std::expected<void, std::string> DownloadSink::commit() {
    if (!file_) {  // an empty body
        if (auto opened = open(); !opened) return opened;
    }
    auto done = file_->sync_and_close();
    if (done) done = file_->replace(destination_);
    file_.reset();  // removes what a failure left
    if (!done) return std::unexpected(done.error().text());
    return {};
}

}  // namespace qav::files
