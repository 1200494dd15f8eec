/*
 * Drives one HTTP request with a curl easy handle. curl's header and body callbacks, on the
 * network loop, build the response head and queue body chunks. When the page awaits the head or a
 * body part, its callback is queued as a reader. serve matches readers with what has arrived and
 * returns closures, which run only after the mutex is released. Unread body above 8 MiB pauses
 * curl until a reader drains it. start must come before any data flows; cancel and the waits may
 * come at any time, and finish ends the transfer once.
 */
#include "plugins/http_transfer.hpp"

#include <algorithm>
#include <cctype>

namespace qav::plugins {
namespace {

constexpr std::size_t max_buffered = 8u << 20;  // pause the transfer beyond this much unread body
// A part gathers whole chunks while it is under 1 MiB, so it may exceed 1 MiB by up to one chunk.
constexpr std::size_t max_part = 1u << 20;
constexpr std::string_view cancelled_text = "Request cancelled";

// Trims ASCII whitespace, including the CR LF that ends each header line. Casting to unsigned char
// keeps isspace defined for bytes above 0x7F.
std::string trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// easy_ is null if curl can't make a handle; start then fails the transfer.
HttpTransfer::HttpTransfer(HttpRequestSpec spec) : spec_(std::move(spec)), easy_(curl_easy_init()) {}

HttpTransfer::~HttpTransfer() {
    if (easy_) curl_easy_cleanup(easy_);
    curl_slist_free_all(header_list_);
}

// A redirect's head that curl follows: another response comes after it.
bool HttpTransfer::followed() const {
    // The head counts as followed only for a redirect status with a Location header. A 302 without
    // Location, or a 304, is the final answer.
    static constexpr long redirects[] = {301, 302, 303, 307, 308};
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (std::ranges::find(redirects, status) == std::end(redirects)) return false;
    return std::ranges::any_of(head_.headers, [](const auto& header) {
        // Only the header's letters are lowered, because the name it is compared with is already
        // lowercase.
        return header.first.size() == 8 && std::ranges::equal(header.first, std::string_view("location"), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    });
}

std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* p) {
    auto* self = static_cast<HttpTransfer*>(p);
    std::string_view line(data, size * count);
    Deliveries deliveries;
    {
        std::lock_guard lock(self->mutex_);
        // When check_.line reports the end of a head, waiting readers are served. Otherwise the
        // line is one of the head's own lines.
        if (self->check_.line(self->easy_, line)) {
            // The final head is whole at its empty line: the page has it then, not only with the
            // first byte of a body that may come much later.
            if (!self->followed()) self->take_head();
            bool running_anyway = false;
            deliveries = self->serve(running_anyway);
        } else if (line.starts_with("HTTP/")) {  // a new response (after a redirect or 100 Continue) starts over
            self->head_.headers.clear();
            auto first = line.find(' ');
            auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
            self->head_.status_text = second == std::string_view::npos ? "" : trim(line.substr(second + 1));
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            // A line without a colon adds no header.
            self->head_.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
    }
    // Run after the lock is released, because a reader may call back into this transfer and the
    // mutex is not recursive.
    self->deliver(std::move(deliveries), false);
    // Returning the full length tells curl the line was consumed. Any other count would abort the
    // transfer.
    return line.size();
}

void HttpTransfer::take_head() {
    long status = 0;
    char* effective = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
    head_.status = status;
    // The effective URL is where redirects ended. Without one, it is the URL that was asked for.
    head_.url = effective ? effective : spec_.url;
    head_ready_ = true;
}

std::size_t HttpTransfer::on_body(char* data, std::size_t size, std::size_t count, void* p) {
    auto* self = static_cast<HttpTransfer*>(p);
    std::size_t n = size * count;
    Deliveries deliveries;
    bool pause = false;
    {
        std::lock_guard lock(self->mutex_);
        // Checked before appending, so one chunk can take the buffer past 8 MiB. Only the next
        // chunk is refused.
        pause = self->buffered_ >= max_buffered;
        if (!pause) {
            self->parts_.emplace_back(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
            self->buffered_ += n;
        }
        bool running_anyway = false;
        deliveries = self->serve(running_anyway);
        // Set after serving, so only a later reader that makes room lifts it. curl keeps these
        // bytes and offers them again then.
        if (pause) self->paused_ = true;
    }
    self->deliver(std::move(deliveries), false);
    // CURL_WRITEFUNC_PAUSE makes curl keep this chunk and pause the transfer; nothing of it was
    // stored.
    return pause ? CURL_WRITEFUNC_PAUSE : n;
}

// Needs the mutex held. The returned closures answer readers and must run after unlocking. unpause
// is set when draining has brought a paused transfer back under the limit.
HttpTransfer::Deliveries HttpTransfer::serve(bool& unpause) {
    Deliveries out;
    // Once the head is ready, every queued head reader gets a copy, and later ones get it on their
    // own serve.
    if (head_ready_) {
        HeadOutcome head = head_;
        // A head that broke off is no answer, whatever its status line said.
        if (finished_ && !error_.empty() && !check_.head_ended()) head = std::unexpected(error_);
        for (auto& reader : head_readers_)
            out.emplace_back([reader = std::move(reader), head]() mutable { reader(std::move(head)); });
        head_readers_.clear();
    }
    // A part reader is answered when a chunk is waiting or the transfer has finished.
    while (!part_readers_.empty() && (!parts_.empty() || finished_)) {
        PartOutcome part;
        if (parts_.empty()) {
            // With nothing left after finish, the reply is the error if there is one. Otherwise it
            // stays an empty vector, which the page reads as the end of the body.
            if (!error_.empty()) part = std::unexpected(error_);
        } else {
            while (!parts_.empty() && part->size() < max_part) {
                auto& front = parts_.front();
                part->insert(part->end(), front.begin(), front.end());
                buffered_ -= front.size();
                parts_.pop_front();
            }
        }
        out.emplace_back([reader = std::move(part_readers_.front()), part = std::move(part)]() mutable {
            reader(std::move(part));
        });
        part_readers_.pop_front();
    }
    // Never resumed after finish, since curl no longer has the transfer.
    if (paused_ && buffered_ < max_buffered && !finished_) {
        paused_ = false;
        unpause = true;
    }
    return out;
}

void HttpTransfer::deliver(Deliveries deliveries, bool unpause) {
    // net_ is null when the transfer never started, so there is nothing to unpause.
    if (unpause && net_) net_->unpause(easy_);
    for (auto& delivery : deliveries) delivery();
}

void HttpTransfer::configure() {
    for (const auto& [name, value] : spec_.headers)
        header_list_ = curl_slist_append(header_list_, (name + ": " + value).c_str());
    // An empty "Expect:" stops curl from sending Expect: 100-continue and waiting before it sends
    // the body.
    header_list_ = curl_slist_append(header_list_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_URL, spec_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, spec_.method.c_str());
    // HEAD is sent as a custom method, so NOBODY is needed to keep curl from waiting for a body.
    if (spec_.method == "HEAD") curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    if (spec_.has_body) {
        // curl points at the body rather than copying it, so spec_ must outlive the transfer; as a
        // member, it does.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, spec_.body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec_.body.size()));
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    // The first request and every redirect are limited to http and https.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty string offers every encoding curl supports and decodes the body before on_body sees
    // it.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    // Keeps curl from using signals for timeouts, which would be unsafe on a loop thread.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

void HttpTransfer::start(shell::NetworkLoop& net) {
    {
        std::lock_guard lock(mutex_);
        // Runs once. A transfer cancelled before start is already finished, so it never reaches
        // curl.
        if (started_ || finished_) return;
        started_ = true;
        net_ = &net;
    }
    // Without a handle, the transfer fails at once, and any waiting readers are answered.
    if (!easy_) return finish(CURLE_FAILED_INIT);
    configure();
    // The loop's callback keeps this transfer alive until curl is done with it.
    net.start(easy_, cancel_, [self = shared_from_this()](CURLcode code) { self->finish(code); });
}

// Called by the loop when curl is done, or directly when there was no handle or no start. It
// settles the head and the error, and answers every waiting reader.
void HttpTransfer::finish(CURLcode code) {
    Deliveries deliveries;
    bool unpause = false;
    {
        std::lock_guard lock(mutex_);
        if (!head_ready_ && easy_) take_head();  // a head that never ended, or a redirect left unfollowed
        head_ready_ = true;
        if (auto failure = check_.failure(easy_, code))
            error_ = cancel_.cancelled() ? std::string(cancelled_text) : std::move(*failure);
        finished_ = true;
        deliveries = serve(unpause);
    }
    deliver(std::move(deliveries), false);
}

// Queues the reader, then serves at once, so data that has already arrived is answered without
// waiting for curl.
template <class Readers, class Reader>
void HttpTransfer::wait_in(Readers& readers, Reader reader) {
    Deliveries deliveries;
    bool unpause = false;
    {
        std::lock_guard lock(mutex_);
        readers.push_back(std::move(reader));
        deliveries = serve(unpause);
    }
    deliver(std::move(deliveries), unpause);
}

void HttpTransfer::when_head(shell::Done<HeadOutcome> done) { wait_in(head_readers_, std::move(done)); }

void HttpTransfer::when_part(shell::Done<PartOutcome> done) { wait_in(part_readers_, std::move(done)); }

void HttpTransfer::cancel() {
    bool never_started = false;
    {
        std::lock_guard lock(mutex_);
        // Only a transfer that neither started nor finished counts; the flag also blocks any later
        // start.
        never_started = !started_ && !finished_;
        started_ = true;  // a later start does nothing
    }
    cancel_.cancel();  // a running transfer: the loop drops it and finish() answers the readers
    // No loop callback will ever come for an unstarted transfer, so it is finished here and its
    // readers are answered.
    if (never_started) finish(CURLE_ABORTED_BY_CALLBACK);
}

}  // namespace qav::plugins
