/*
 * Runs the page's HTTP requests in three steps, each keyed by a request id. fetch checks the URL
 * against the grant and stores an unstarted transfer. fetch_send starts it and awaits the response
 * head. Repeated fetch_read_body calls await body parts until an empty one. The map from id to
 * transfer is shared by the async commands and the main-thread cancels, so every use takes the
 * mutex. An entry is removed on a failure, at the end of the body, or on cancel.
 */
#include "plugins/http_proxy.hpp"

#include <map>
#include <mutex>

#include "plugins/base64.hpp"
#include "plugins/http_transfer.hpp"
#include "shell/command_kit.hpp"
#include "shell/grant.hpp"
#include "shell/runtime.hpp"
#include "shell/task.hpp"

namespace qav::plugins {
namespace {

using namespace shell::kit;

Json pairs_to_json(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Json out = Json::array();
    // Each pair becomes a two-element array [name, value].
    for (const auto& [name, value] : pairs) out.push_back({name, value});
    return out;
}

// fetch and the reads are tasks that hold no thread while they wait; the two cancels are
// main-thread commands that only flag and wake, so they never queue behind what they cancel.
class HttpProxy final : public shell::Plugin {
public:
    HttpProxy() {
        // The commands capture this, so they may run only while the plugin lives.
        table_.add_async("fetch", [this](Args args, Context& ctx) { return fetch(std::move(args), ctx); });
        table_.add_async("fetch_send", [this](Args args, Context& ctx) { return send(std::move(args), ctx); });
        table_.add_async("fetch_read_body", [this](Args args, Context&) { return read_body(std::move(args)); });
        table_.add_main("fetch_cancel", [this](const Args& args, Context&) { return cancel(args); });
        table_.add_main("fetch_cancel_body", [this](const Args& args, Context&) { return cancel(args); });
    }
    std::string_view name() const override { return "http"; }
    const shell::CommandTable& commands() const override { return table_; }

private:
    shell::Task<Reply> fetch(Args args, Context& ctx) {
        auto parsed = parse(args, required<std::string>("method"), required<std::string>("url"),
                            optional<std::string>("body"), optional<std::string>("bodyBase64"));
        if (!parsed) co_return fail(parsed.error());
        auto& [method, url, body, body_base64] = *parsed;
        // Checked before anything is stored, so a URL outside the scope never gets an id.
        if (!ctx.grant.allows_url("http", url)) co_return fail("url not allowed on the configured scope: " + url);
        // Either field marks a body as present, even empty text. When both are given, the plain
        // text wins.
        HttpRequestSpec spec{method, url, {}, {}, body.has_value() || body_base64.has_value()};
        if (body) {
            spec.body = std::move(*body);
        } else if (body_base64) {
            auto decoded = decode_base64(*body_base64);
            if (!decoded) co_return fail("the request body is not valid base64");
            spec.body = std::move(*decoded);
        }
        for (const Json& pair : args.object().value("headers", Json::array())) {
            // A header entry that isn't a pair of strings is skipped silently.
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                spec.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
        // Only made here; fetch_send starts it.
        auto transfer = std::make_shared<HttpTransfer>(std::move(spec));
        std::lock_guard lock(mutex_);
        // Ids start at 1 and only grow, so an id that has been forgotten is never reused.
        std::uint64_t rid = next_id_++;
        transfers_[rid] = transfer;
        co_return Json(rid);
    }

    // Sets error to the parse failure or "not found". The shared pointer it returns keeps the
    // transfer alive even if another command forgets the id meanwhile.
    std::shared_ptr<HttpTransfer> find(const Args& args, std::string& error) {
        auto rid = args.required<std::uint64_t>("rid");
        if (!rid) {
            error = rid.error();
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        auto it = transfers_.find(*rid);
        if (it == transfers_.end()) error = "the request was not found";
        return it == transfers_.end() ? nullptr : it->second;
    }

    // A missing or unknown id does nothing.
    void forget(const Args& args) {
        auto rid = args.required<std::uint64_t>("rid");
        std::lock_guard lock(mutex_);
        if (rid) transfers_.erase(*rid);
    }

    shell::Task<Reply> send(Args args, Context& ctx) {
        std::string error;
        auto transfer = find(args, error);
        if (!transfer) co_return fail(error);
        // The network loop gets the transfer here. A second fetch_send on the same id doesn't
        // start it again.
        transfer->start(ctx.runtime.net());
        auto head = co_await shell::suspend_until<HeadOutcome>(
            [&](shell::Done<HeadOutcome> done) { transfer->when_head(std::move(done)); });
        if (!head) {
            // After a failed head, the id is dropped, so later reads get "not found".
            forget(args);
            co_return fail(head.error());
        }
        co_return Json{{"status", head->status}, {"statusText", head->status_text}, {"url", head->url},
                       {"headers", pairs_to_json(head->headers)}};
    }

    shell::Task<Reply> read_body(Args args) {
        std::string error;
        auto transfer = find(args, error);
        if (!transfer) co_return fail(error);
        auto part = co_await shell::suspend_until<PartOutcome>(
            [&](shell::Done<PartOutcome> done) { transfer->when_part(std::move(done)); });
        if (!part) {
            forget(args);
            co_return fail(part.error());
        }
        // An empty part marks the end of the body, so the id is forgotten with the last reply.
        if (part->empty()) forget(args);
        co_return shell::Payload(std::move(*part));
    }

    Reply cancel(const Args& args) {
        std::string error;
        if (auto transfer = find(args, error)) transfer->cancel();
        // Forgotten whether or not it was found, and the reply is null either way, so cancelling
        // an unknown id is harmless.
        forget(args);
        return Json(nullptr);
    }

    shell::CommandTable table_;
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<HttpTransfer>> transfers_;
    std::uint64_t next_id_ = 1;
};

}  // namespace

std::shared_ptr<shell::Plugin> make_http_proxy() { return std::make_shared<HttpProxy>(); }

}  // namespace qav::plugins
