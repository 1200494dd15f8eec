#include "plugins/http_transfer.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace qav::plugins {
namespace {

constexpr std::size_t max_buffered = 8u << 20;  // pause the transfer beyond this much unread body
constexpr std::size_t max_part = 1u << 20;

std::string trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* p) {
    auto* self = static_cast<HttpTransfer*>(p);
    std::string_view line(data, size * count);
    std::lock_guard lock(self->mutex_);
    if (line.starts_with("HTTP/")) {  // a new response (after a redirect or 100 Continue) starts over
        self->head_.headers.clear();
        auto first = line.find(' ');
        auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        self->head_.status_text = second == std::string_view::npos ? "" : trim(line.substr(second + 1));
        return line.size();
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos)
        self->head_.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return line.size();
}

void HttpTransfer::take_head() {
    long status = 0;
    char* effective = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &effective);
    head_.status = status;
    head_.url = effective ? effective : spec_.url;
    head_ready_ = true;
    changed_.notify_all();
}

std::size_t HttpTransfer::on_body(char* data, std::size_t size, std::size_t count, void* p) {
    auto* self = static_cast<HttpTransfer*>(p);
    std::size_t n = size * count;
    std::unique_lock lock(self->mutex_);
    self->changed_.wait(lock, [&] { return self->cancelled_ || self->buffered_ < max_buffered; });
    if (self->cancelled_) return CURL_WRITEFUNC_ERROR;
    if (!self->head_ready_) self->take_head();  // the final response's head is complete once its body starts
    self->parts_.emplace_back(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
    self->buffered_ += n;
    self->changed_.notify_all();
    return n;
}

int HttpTransfer::on_progress(void* p, long long, long long, long long, long long) {
    auto* self = static_cast<HttpTransfer*>(p);
    std::lock_guard lock(self->mutex_);
    return self->cancelled_ ? 1 : 0;
}

void HttpTransfer::perform() {
    CURL* curl = curl_easy_init();
    curl_ = curl;
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : spec_.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, spec_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, spec_.method.c_str());
    if (spec_.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (spec_.has_body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, spec_.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec_.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode code = curl_easy_perform(curl);
    {
        std::lock_guard lock(mutex_);
        if (!head_ready_) take_head();  // a response without a body
        if (code != CURLE_OK) error_ = cancelled_ ? "Request cancelled" : curl_easy_strerror(code);
        finished_ = true;
        changed_.notify_all();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

std::pair<HttpResponseHead, std::string> HttpTransfer::wait_head() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return head_ready_; });
    if (finished_ && !error_.empty() && head_.status == 0) return {head_, error_};
    return {head_, ""};
}

std::pair<std::vector<std::uint8_t>, std::string> HttpTransfer::next_part() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !parts_.empty() || finished_; });
    if (parts_.empty()) return {{}, error_};
    std::vector<std::uint8_t> out;
    while (!parts_.empty() && out.size() < max_part) {
        auto& front = parts_.front();
        out.insert(out.end(), front.begin(), front.end());
        buffered_ -= front.size();
        parts_.pop_front();
    }
    changed_.notify_all();
    return {std::move(out), ""};
}

void HttpTransfer::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

}  // namespace qav::plugins
