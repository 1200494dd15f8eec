#pragma once
// Whether an HTTP response arrived whole. libcurl ends a transfer whose connection closed inside
// the response's head with success, as if the answer were complete (a half-read "Content-Len"
// line and then nothing gives CURLE_OK with the status of the line before). Every transfer of the
// host feeds its header lines through one of these and asks it at the end, so that a cut-off
// answer is never taken for an empty one.
#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

namespace qav::shell {

class ResponseCheck {
public:
    // Each line the header callback receives. True for the empty line that ends the head of a
    // final (not 1xx) response.
    bool line(CURL* easy, std::string_view line);
    // The head of the final response has been read to its end.
    bool head_ended() const { return head_ended_; }

    // Once curl is done with the handle: its own error text, or, when it reports success, the
    // text of a cut transfer where the head did not end or a declared length did not arrive.
    std::optional<std::string> failure(CURL* easy, CURLcode code, const char* curl_errors = nullptr) const;

private:
    bool body_short(CURL* easy) const;

    bool head_ended_ = false;
};

}  // namespace qav::shell
