#pragma once
// The HTTP side of a download: one plain GET (no headers of its own) on a libcurl easy handle,
// configured for the network loop to perform. Its callbacks run on the network thread: at the end
// of a success's head they check the declared length, then hand the body to the sink chunk by
// chunk (pausing while the sink's queue is full); of a failure's body they keep no more than
// error_body_limit bytes.
#include <curl/curl.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "files/download_progress.hpp"
#include "files/download_sink.hpp"
#include "shell/response_check.hpp"

namespace qav::files {

class DownloadTransfer {
public:
    // Fails with the client's error when no handle can be made.
    static std::expected<std::unique_ptr<DownloadTransfer>, std::string>
    create(const std::string& url, std::chrono::seconds time_limit, DownloadSink& sink, DownloadProgress progress);

    ~DownloadTransfer();
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    CURL* easy() const { return easy_; }

    // Once curl is done with the handle: whether the whole body of a success reached the sink (then
    // the last progress report goes out), or the failure's text (the server's, the size limit's,
    // the file's or the transport's).
    std::expected<void, std::string> finish(CURLcode code);

private:
    DownloadTransfer(CURL* easy, DownloadSink& sink, DownloadProgress progress);
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    long status() const;
    bool accept_head();
    std::size_t take_error_body(std::string_view data);

    CURL* easy_;
    DownloadSink& sink_;
    ProgressThrottle progress_;
    std::optional<std::uint64_t> total_;
    shell::ResponseCheck check_;
    bool accepted_ = false;        // a success's head passed the checks; its body goes to the sink
    std::optional<std::string> failure_;
    std::string error_body_;
    bool error_body_capped_ = false;
    char errors_[CURL_ERROR_SIZE] = {};
};

}  // namespace qav::files
