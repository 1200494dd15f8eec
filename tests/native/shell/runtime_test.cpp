// The runtime's pieces without a window: cancel tokens and their registry, and the network loop
// against a real server on 127.0.0.1 and a silent one.
#include <gtest/gtest.h>
#include <httplib.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <future>
#include <thread>

#include "shell/cancel_registry.hpp"
#include "shell/runtime.hpp"
#include "silent_node.hpp"

namespace qav::shell {
namespace {

using namespace std::chrono_literals;

TEST(CancelToken, HooksRunOnceOnCancelAndNeverAfterTheirSubscriptionEnds) {
    CancelToken token;
    int kept = 0, dropped = 0, late = 0;
    auto keep = token.on_cancel([&] { ++kept; });
    { auto drop = token.on_cancel([&] { ++dropped; }); }
    EXPECT_FALSE(token.cancelled());
    token.cancel();
    token.cancel();
    EXPECT_TRUE(token.cancelled());
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    auto after = token.on_cancel([&] { ++late; });  // already cancelled: runs at once
    EXPECT_EQ(late, 1);
    CancelToken copy = token;
    EXPECT_EQ(copy, token);
    EXPECT_NE(CancelToken(), token);
}

TEST(CancelRegistry, ACancelThatOvertakesItsOperationStillCancelsIt) {
    CancelRegistry registry;
    registry.cancel("early");
    EXPECT_FALSE(registry.contains("early"));
    {
        CancelTicket ticket(registry, "early");
        EXPECT_TRUE(ticket.cancelled());
        EXPECT_TRUE(registry.contains("early"));
    }
    EXPECT_FALSE(registry.contains("early"));
    CancelTicket again(registry, "early");  // the remembered cancel was used up
    EXPECT_FALSE(again.cancelled());
    registry.cancel("early");
    EXPECT_TRUE(again.cancelled());
}

TEST(CancelRegistry, ReplacedEntriesAndRememberedCancelsStayBounded) {
    CancelRegistry registry;
    CancelToken older = registry.add("u");
    CancelToken newer = registry.add("u");
    registry.remove("u", older);  // the older operation ends: the newer one stays cancellable
    registry.cancel("u");
    EXPECT_FALSE(older.cancelled());
    EXPECT_TRUE(newer.cancelled());

    for (std::size_t i = 0; i <= CancelRegistry::remembered_limit; ++i) registry.cancel("stale-" + std::to_string(i));
    EXPECT_FALSE(registry.add("stale-0").cancelled());  // the oldest was forgotten
    EXPECT_TRUE(registry.add("stale-1").cancelled());
    EXPECT_TRUE(registry.add("stale-" + std::to_string(CancelRegistry::remembered_limit)).cancelled());
}

// A GET on the network loop, waited for from this thread.
struct Get {
    explicit Get(const std::string& url) : easy(curl_easy_init()) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    }
    ~Get() { curl_easy_cleanup(easy); }
    std::future<CURLcode> start(Runtime& runtime, CancelToken cancel = {}) {
        return asio::co_spawn(runtime.executor(), runtime.net().perform(easy, std::move(cancel)), asio::use_future);
    }
    CURL* easy;
    std::string body;
};

TEST(NetworkLoop, PerformsTransfersSideBySideAndCancelsAtOnce) {
    Runtime runtime(1, 1);
    httplib::Server server;
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.set_keep_alive_timeout(1);  // the loop keeps its connection open: stop soon
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    test::SilentNode silent;

    Get hanging(silent.url()), early(silent.url()), live("http://127.0.0.1:" + std::to_string(port) + "/hello");
    CancelToken hang_cancel, early_cancel;
    early_cancel.cancel();
    auto hung = hanging.start(runtime, hang_cancel);
    EXPECT_EQ(early.start(runtime, early_cancel).get(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(live.start(runtime).get(), CURLE_OK);  // the hanging transfer does not hold it up
    EXPECT_EQ(live.body, "hello");
    EXPECT_EQ(hung.wait_for(200ms), std::future_status::timeout);
    EXPECT_EQ(runtime.net().running(), 1u);
    hang_cancel.cancel();
    EXPECT_EQ(hung.get(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(runtime.net().running(), 0u);
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace qav::shell
