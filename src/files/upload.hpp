#pragma once
// Posting a seed: one multipart request to the node's "/seeds/upload", the picked file streamed
// from disk with progress and cancellation. The node's answer is handed back uninterpreted.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "files/picked.hpp"
#include "files/progress.hpp"
#include "shell/runtime.hpp"
#include "shell/task.hpp"

namespace qav::files {

struct UploadRequest {
    std::string upload_id;
    std::string base_url;
    std::string token;
    std::optional<std::string> file_id;
    std::optional<std::string> text;
    std::string title;
    std::string description;
    std::string tags;
    bool exclusive = false;
    std::optional<std::uint32_t> teaser_seconds;
    std::optional<shell::Bytes> thumbnail;
};

// status 0: no response; body is then the transport error's text.
struct UploadResult {
    std::uint16_t status = 0;
    std::string body;
};

shell::Json to_json(const UploadResult& result);

// Fails only for what the page must fix (unknown or unreadable file, over the limits, nothing to
// upload, cancelled); transport and HTTP failures are results, so the page can retry them.
// The file is opened and read on the blocking pool and streamed on the network loop; nothing holds a
// worker.
shell::Task<std::expected<UploadResult, std::string>> upload_seed(Picked& picked, shell::Runtime& runtime,
                                                                  UploadRequest request, Progress progress);

// "{base_url without trailing slashes}/seeds/upload".
std::string upload_url(std::string_view base_url);

}  // namespace qav::files
