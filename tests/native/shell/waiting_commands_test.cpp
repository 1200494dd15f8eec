// Commands that wait (on a node that never answers, an upload that cannot drain, an open dialog)
// hold no thread, so everything else still answers, and cancels reach them at once.
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "silent_node.hpp"
#include "webview_fixture.hpp"

namespace qav::test {
namespace {

using shell::Json;

// A live node on 127.0.0.1 that counts the uploads it receives.
class LiveNode {
public:
    LiveNode() {
        server_.Get("/live", [](const httplib::Request&, httplib::Response& res) { res.set_content("alive", "text/plain"); });
        server_.Post("/seeds/upload", [this](const httplib::Request&, httplib::Response& res) {
            ++uploads;
            res.set_content(R"({"id":"s1"})", "application/json");
        });
        server_.set_keep_alive_timeout(1);  // the network loop keeps connections: stop soon
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LiveNode() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> uploads{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A picked file for uploads and dialogs, removed at the end.
struct TempFile {
    explicit TempFile(std::size_t size) {
        path = std::filesystem::temp_directory_path() / ("qav-waiting-" + std::to_string(::getpid()) + ".mp4");
        std::ofstream(path, std::ios::binary) << std::string(size, 'v');
    }
    ~TempFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

// What the page script below needs: the invoke wrapper, settling a promise into a value, and the
// arguments of an upload.
const std::string prelude = R"(
    const inv = contract.invoke;
    const settle = (p) => p.then((ok) => ({ok}), (e) => ({error: String(e)}));
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const upload = (uploadId, baseUrl, fileId, text) => inv('upload_seed', {uploadId, baseUrl, token: 't',
        fileId, text, title: 'T', description: '', tags: '', exclusive: false, teaserSeconds: null,
        thumbnail: null, onProgress: new contract.Channel(() => {})});
)";

class WaitingCommands : public WebViewTest {};

TEST_F(WaitingCommands, HangingRequestsAnUploadAndAnOpenDialogHoldUpNothing) {
    SilentNode silent;
    LiveNode live;
    // Larger than the socket's buffers take: the upload stalls mid-body, where a cancel still ends it
    // (once the whole body is handed over, a cancel waits for the node's answer instead).
    TempFile file(64 << 20);
    answer_dialogs("delay=6000:" + file.path.string() + "\n");
    constexpr int hanging = 24;  // more than the workers and the old blocking pool together
    auto r = page(prelude + "const silent = " + Json(silent.url()).dump() + ", live = " + Json(live.url()).dump() +
                      ", file = " + Json(file.path.string()).dump() + ", N = " + std::to_string(hanging) + R"(;
        const fetches = [];
        for (let i = 0; i < N; i++) {
            const rid = await inv('plugin:http|fetch', {method: 'GET', url: silent + '/feed/' + i, headers: []});
            fetches.push({rid, sent: settle(inv('plugin:http|fetch_send', {rid}))});
        }
        const picked = await inv('test_pick_path', {path: file});
        let uploadDone = false, pickDone = false;
        const stalled = settle(upload('stalled', silent, picked.id, null)).finally(() => uploadDone = true);
        const pick = settle(inv('pick_file', {kind: 'media'})).finally(() => pickDone = true);
        // Everything is on the network loop before anything is checked.
        let running = 0;
        for (let i = 0; i < 1000 && running < N + 1; i++) {
            running = await inv('test_transfers', {});
            if (running < N + 1) await sleep(10);
        }
        const echoed = await inv('echo_after', {delayMs: 0, value: 'still here'});
        const rid = await inv('plugin:http|fetch', {method: 'GET', url: live + '/live', headers: []});
        const head = await inv('plugin:http|fetch_send', {rid});
        const body = new TextDecoder().decode(await inv('plugin:http|fetch_read_body', {rid}));
        const stillWaiting = {upload: !uploadDone, pick: !pickDone};
        for (const f of fetches) await inv('plugin:http|fetch_cancel', {rid: f.rid});
        await inv('cancel_upload', {uploadId: 'stalled'});
        const sends = await Promise.all(fetches.map((f) => f.sent));
        return {running, echoed, status: head.status, body, stillWaiting,
                sends: [...new Set(sends.map((s) => s.error ?? 'resolved'))],
                upload: await stalled, pick: (await pick).ok?.name ?? 'no file',
                after: await inv('test_transfers', {})};)",
                  std::chrono::seconds(60));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ((*r)["running"], hanging + 1);
    EXPECT_EQ((*r)["echoed"], "still here");
    EXPECT_EQ((*r)["status"], 200);
    EXPECT_EQ((*r)["body"], "alive");
    EXPECT_EQ((*r)["stillWaiting"]["upload"], true);
    EXPECT_EQ((*r)["stillWaiting"]["pick"], true);
    EXPECT_EQ((*r)["sends"], Json::array({"Request cancelled"}));
    EXPECT_EQ((*r)["upload"]["error"], "Upload cancelled.");
    EXPECT_EQ((*r)["pick"], file.path.filename().string());
    EXPECT_EQ((*r)["after"], 0);
    EXPECT_GE(silent.accepted(), static_cast<std::size_t>(hanging));
}

TEST_F(WaitingCommands, ACancelSentBeforeItsUploadRegisteredStillCancelsIt) {
    LiveNode live;
    auto r = page(prelude + "const live = " + Json(live.url()).dump() + R"(;
        await inv('cancel_upload', {uploadId: 'early'});
        const first = await settle(upload('early', live, null, 'hello'));
        const second = await settle(upload('early', live, null, 'hello'));  // the cancel was used up
        return [first, second.ok?.status ?? second.error];)");
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ((*r)[0]["error"], "Upload cancelled.");
    EXPECT_EQ((*r)[1], 200);
    EXPECT_EQ(live.uploads, 1);
}

}  // namespace
}  // namespace qav::test
