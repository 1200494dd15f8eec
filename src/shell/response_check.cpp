#include "shell/response_check.hpp"

namespace qav::shell {
namespace {

long status_of(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

bool ResponseCheck::line(CURL* easy, std::string_view line) {
    if (line.starts_with("HTTP/")) head_ended_ = false;  // a new response: after a redirect or a 1xx
    if (line != "\r\n" && line != "\n") return false;
    if (status_of(easy) < 200) return false;
    head_ended_ = true;
    return true;
}

// A body that declared its length must have brought all of it. Answers to HEAD, 204 and 304 declare
// a length but carry no body. (A chunked body declares none; libcurl itself fails one whose closing
// chunk never came.)
bool ResponseCheck::body_short(CURL* easy) const {
    curl_off_t declared = -1, received = 0;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if (declared < 0 || received >= declared) return false;
    long status = status_of(easy);
    char* method = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_METHOD, &method);
    bool bodiless = status == 204 || status == 304 || (method && std::string_view(method) == "HEAD");
    return !bodiless;
}

std::optional<std::string> ResponseCheck::failure(CURL* easy, CURLcode code, const char* curl_errors) const {
    if (code != CURLE_OK) return std::string(curl_errors && curl_errors[0] ? curl_errors : curl_easy_strerror(code));
    if (!head_ended_ || body_short(easy)) return std::string(curl_easy_strerror(CURLE_PARTIAL_FILE));
    return std::nullopt;
}

}  // namespace qav::shell
