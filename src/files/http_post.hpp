#pragma once
// One streaming HTTP POST on the network loop: the body comes from a callback (run on the network
// thread) with its exact length known beforehand, so it is sent with a Content-Length, never chunked.
// A body not ready yet pauses the request until its wake.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/body_stream.hpp"
#include "shell/cancel.hpp"
#include "shell/net_loop.hpp"

namespace qav::files {

struct HttpPost {
    std::string url;
    std::vector<std::string> headers;   // "Name: value"
    std::string bearer_token;           // sent as "Authorization: Bearer ..."; never logged
    std::uint64_t content_length = 0;
    std::function<std::expected<std::size_t, StreamError>(std::span<std::uint8_t>)> body;
    // Called with a wake that resumes the request after body() gave not_ready, and with nullptr once
    // the request has ended: no wake may come after that.
    std::function<void(std::function<void()>)> on_ready;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;                   // decoded to UTF-8 by the declared charset
};

struct PostFailure {
    std::string text;
    bool no_client = false;             // the client could not be built: nothing was attempted
};

// Connects within 20 seconds; no other time limit, so an upload may run for hours. A cancel ends
// the request at once, whatever it is waiting for (the caller tells the cancel from a failure).
shell::Task<std::expected<HttpResponse, PostFailure>> http_post(shell::NetworkLoop& net, HttpPost request,
                                                                shell::CancelToken cancel);

// The body as UTF-8 by the charset of a Content-Type value (UTF-8 when none is declared).
std::string decode_body(const std::string& bytes, const std::string& content_type);

}  // namespace qav::files
