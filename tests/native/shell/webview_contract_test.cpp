// The bridge contract as the page sees it, exercised from JavaScript inside a real web view.
#include <httplib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "webview_fixture.hpp"

namespace qav::test {
namespace {

using shell::Json;

// Runs script bodies inside the app's page through the fixture's page(). The bodies use top-level
// await and return, and page() gives back either the returned value as Json or an error text.
class BridgeContract : public WebViewTest {};

// The page's value as JSON text with sorted keys: the web view does not keep member order when it
// hands a value back, so tests compare members, not their order.
std::string settle(const std::expected<Json, std::string>& r) {
    // Error text starts with "script error", so it never equals any expected JSON text, and the
    // failure shows the error itself.
    if (!r) return "script error: " + r.error();
    // Round-tripping through plain nlohmann::json, whose objects are kept in a std::map, rewrites
    // the value with keys sorted. For example, {"text","count","flag"} comes out as
    // {"count","flag","text"}.
    return nlohmann::json::parse(r->dump()).dump();
}

// Lookup is exact and case-sensitive, so "Echo" is not found. An unknown plugin and a known plugin
// with a command outside the ACL get different texts. Argument errors name the first failing
// argument in declaration order: the last echo case sets only a bad `count`, yet the error is
// about the missing `text`.
TEST_F(BridgeContract, RejectsWhatTheTableDoesNotHold) {
    struct Case {
        const char* call;
        const char* rejection;
    } cases[] = {
        {"invoke('echoo', {text: 'x'})", "Command echoo not found"},
        {"invoke('Echo', {text: 'x'})", "Command Echo not found"},
        {"invoke('plugin:nothing|get', {})", "plugin nothing not found"},
        {"invoke('plugin:http|fetch_everything', {})", "Command plugin:http|fetch_everything not allowed by ACL"},
        {"invoke('plugin:secure-store|get', {key: 'session'})", "plugin secure-store not found"},
        {"invoke('echo', {})", "invalid args `text` for command `echo`: command echo missing required key text"},
        {"invoke('echo', {text: 5})", "invalid args `text` for command `echo`: invalid type: integer `5`, expected a string"},
        {"invoke('echo', {text: 'x', flag: 'yes'})",
         "invalid args `flag` for command `echo`: invalid type: string \"yes\", expected a boolean"},
        {"invoke('echo', {text: 'x', count: -1})",
         "invalid args `count` for command `echo`: invalid value: integer `-1`, expected u32"},
        {"invoke('echo', {count: 'first failing argument wins'})",
         "invalid args `text` for command `echo`: command echo missing required key text"},
        {"invoke('failing', {})", "The thing could not be done."},
        // a text cut inside an emoji: the body holds a lone surrogate, which is not valid JSON
        {"invoke('echo', {text: 'cut \\ud83d'})",
         "invalid args for command `echo`: the arguments could not be read (they are not valid JSON text)"},
        {"invoke('echo', ['x'])",
         "invalid args for command `echo`: the arguments could not be read (they are not an object of named values)"},
    };
    for (const Case& c : cases) {
        // The catch returns the rejection value itself, so the rejection has to be a plain string
        // to match. A call that resolves returns 'resolved', which matches no case.
        auto r = page(std::string("try { await contract.") + c.call + "; return 'resolved'; } catch (e) { return e; }");
        EXPECT_EQ(settle(r), Json(c.rejection).dump()) << c.call;
    }
}

// Echo echoes its optional arguments as null when absent, so an explicit null must decode exactly
// like a missing key.
TEST_F(BridgeContract, NullableArgumentsAbsentOrNullMeanTheSame) {
    auto absent = page("return await contract.invoke('echo', {text: 'a'});");
    auto null = page("return await contract.invoke('echo', {text: 'a', count: null, flag: null});");
    auto given = page("return await contract.invoke('echo', {text: 'a', count: 7, flag: true});");
    EXPECT_EQ(settle(absent), R"({"count":null,"flag":null,"text":"a"})");
    EXPECT_EQ(settle(null), settle(absent));
    EXPECT_EQ(settle(given), R"({"count":7,"flag":true,"text":"a"})");
}

// The 400 ms call is sent first and the 10 ms one second. An order of ["fast","slow"] shows that
// replies are not returned in call order and that the waiting timer does not block the later call.
TEST_F(BridgeContract, AsyncCallsCompleteInEitherOrder) {
    auto r = page(R"(
        const order = [];
        const slow = contract.invoke('echo_after', {delayMs: 400, value: 'slow'}).then(v => order.push(v));
        const fast = contract.invoke('echo_after', {delayMs: 10, value: 'fast'}).then(v => order.push(v));
        await Promise.all([slow, fast]);
        return order;)");
    EXPECT_EQ(settle(r), R"(["fast","slow"])");
}

// atReply of 500 shows that every message was delivered before the invoke resolved. The polling
// loop, up to 1000 × 10 ms, then counts any late or duplicate arrivals. `ordered` checks that
// seen[i] is i + 1 for every i.
TEST_F(BridgeContract, ProgressChannelDeliversInOrderThenReleases) {
    auto r = page(R"(
        const seen = [];
        const channel = new contract.Channel(m => seen.push(m.sent));
        await contract.invoke('progress', {count: 500, onProgress: channel});
        const atReply = seen.length;  // a command's messages come before its answer
        for (let i = 0; i < 1000 && seen.length < 500; i++) await new Promise(r => setTimeout(r, 10));
        return {atReply, count: seen.length, ordered: seen.every((v, i) => v === i + 1)};)");
    EXPECT_EQ(settle(r), R"({"atReply":500,"count":500,"ordered":true})");
}

// shuffled delivers index 2, then 0, then the end marker at 3, then 1. The page must hold "c"
// until "b" arrives and must not close the channel on the early end, or "b" would be lost.
TEST_F(BridgeContract, EarlyChannelMessagesWaitForTheirPredecessors) {
    auto r = page(R"(
        const seen = [];
        const channel = new contract.Channel(m => seen.push(m));
        await contract.invoke('shuffled', {onProgress: channel});
        for (let i = 0; i < 1000 && seen.length < 3; i++) await new Promise(r => setTimeout(r, 10));
        return seen;)");
    EXPECT_EQ(settle(r), R"(["a","b","c"])");
}

// Checks a byte reply against the test pattern (sampled past 64 KiB), in the page: 'ok' or what differs.
constexpr const char* check_pattern = R"(
    const check = (buffer, size) => {
        if (!(buffer instanceof ArrayBuffer)) return 'not an ArrayBuffer: ' + typeof buffer;
        const bytes = new Uint8Array(buffer);
        if (bytes.length !== size) return 'length ' + bytes.length + ' for ' + size;
        for (let i = 0; i < bytes.length; i += (size > 65536 ? 4093 : 1))
            if (bytes[i] !== ((i * 31 + (i >>> 12)) & 255)) return 'byte ' + i + ' of ' + size;
        return 'ok';
    };)";

// Small replies travel with the answer itself; large ones through shared memory: both must give the
// same ArrayBuffer, byte for byte, and several at once must not be mixed up.
TEST_F(BridgeContract, RawByteRepliesArriveAsArrayBuffers) {
    // The sizes include zero, both sides of 65536, and a 30 MiB reply. All six are requested at
    // once through Promise.all, so their replies overlap in flight. The check samples every 4093rd
    // byte above 65536 and every byte below it. For example, byte 4096 is (4096*31 + 1) & 255 = 1.
    auto r = page(std::string(check_pattern) + R"(
        const sizes = [0, 1000, 65536, 65537, 3 * 1024 * 1024 + 5, 30 * 1024 * 1024];
        const buffers = await Promise.all(sizes.map(size => contract.invoke('bytes', {size})));
        return sizes.map((size, i) => check(buffers[i], size));)");
    EXPECT_EQ(settle(r), R"(["ok","ok","ok","ok","ok","ok"])");
}

// Picked files for a test, in a folder of their own that goes with the test.
struct PatternFiles {
    // The folder is named by process id, so parallel test processes get separate folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qav-read-picked-" + std::to_string(::getpid()));
    PatternFiles() { std::filesystem::create_directories(dir); }
    // remove_all takes every file the test wrote along with the folder.
    ~PatternFiles() { std::filesystem::remove_all(dir); }
    // A file of `size` bytes of the test pattern.
    std::string write(const std::string& name, std::size_t size) const {
        std::string bytes(size, '\0');
        // This is the same pattern as the `bytes` command and the page's check, so a file read
        // back whole passes `check` unchanged.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 12));
        auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        // The path is returned as a string so it can be embedded in the script as JSON.
        return path.string();
    }
};

// A picked file goes from the disk into the page, the large ones through a pipe while they are
// read: it must still arrive whole, small or large, and several reads at once unmixed.
TEST_F(BridgeContract, PickedFilesArriveByteForByte) {
    PatternFiles dir;
    Json files = Json::array();
    for (std::size_t size : {std::size_t{1000}, std::size_t{65536}, std::size_t{65537}, std::size_t{3 * 1024 * 1024 + 5}})
        files.push_back({dir.write(std::to_string(size), size), size});
    // All four pick-and-read calls run at once through Promise.all, so large reads overlap in the
    // page.
    auto r = page(std::string(check_pattern) + "const files = " + files.dump() + R"(;
        const read = async ([path, size]) => {
            const picked = await contract.invoke('test_pick_path', {path});
            return check(await contract.invoke('read_picked', {id: picked.id, maxBytes: size}), size);
        };
        return Promise.all(files.map(read));)");
    EXPECT_EQ(settle(r), R"(["ok","ok","ok","ok"])");
}

// The file changes after the first step of its read into the page: what is there when it is read
// arrives, unless that is over the limit; a read that fails gives the system's text.
TEST_F(BridgeContract, PickedFilesThatChangeWhileReadGiveWhatIsThereOrFail) {
    PatternFiles dir;
    // The size is just over 3 MiB, so the read takes more than one step and the change lands
    // mid-read.
    const std::uint64_t size = 3 * 1024 * 1024 + 5;
    struct Case {
        std::uint64_t max_bytes;
        Json change;
        std::string expected;
    };
    // Case one grows the file to 50000 bytes past its size, still under the limit, so the new
    // length arrives. Case two grows it past its 1000-byte headroom, so the read fails on the
    // limit. Case three shrinks it, and the shorter prefix arrives and still matches the pattern.
    // Case four makes further reads fail with errno 9.
    const Case cases[] = {
        {size + 100000, {{"resizeTo", size + 50000}}, "ok " + std::to_string(size + 50000)},
        {size + 1000, {{"resizeTo", size + 5000}}, "file is over the " + std::to_string(size + 1000) + " limit"},
        {size, {{"resizeTo", 2 * 1024 * 1024 + 7}}, "ok " + std::to_string(2 * 1024 * 1024 + 7)},
        {size, {{"breakReads", true}}, "Bad file descriptor (os error 9)"},
    };
    Json reads = Json::array();
    Json expected = Json::array();
    // Every case gets its own file at the original size. Its arguments carry the change, the limit
    // and pauseMs 0, so there is no sleep between steps.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Json args = cases[i].change;
        args["maxBytes"] = cases[i].max_bytes;
        args["pauseMs"] = 0;
        reads.push_back({dir.write(std::to_string(i), size), args});
        expected.push_back(cases[i].expected);
    }
    // `check` is given the received byteLength as the expected size, so it verifies the pattern
    // over whatever length arrived. Grown bytes continue the same pattern. Reads run one after
    // another, so the results stay in case order.
    auto r = page(std::string(check_pattern) + "const reads = " + reads.dump() + R"(;
        const read = async ([path, args]) => {
            const picked = await contract.invoke('test_pick_path', {path});
            try {
                const buffer = await contract.invoke('test_read_picked_slowly', {...args, id: picked.id});
                return check(buffer, buffer.byteLength) + ' ' + buffer.byteLength;
            } catch (e) {
                return String(e);
            }
        };
        const results = [];
        for (const r of reads) results.push(await read(r));
        return results;)");
    ASSERT_TRUE(r.has_value()) << r.error();
    // The results are compared as one array, so any case's mismatch shows all outcomes together.
    EXPECT_EQ(*r, expected);
}

// The reads of test_read_picked_slowly: how many sent their first step, and how they ended.
Json slow_reads(const char* from = "return contract.invoke('test_slow_reads');") {
    // Uses a 2-second limit. A script error, a timeout or a non-object result all become an empty
    // Json.
    auto r = WebViewTest::page(from, std::chrono::seconds(2));
    return r && r->is_object() ? *r : Json();
}

// Waits until `count` slow reads have ended; their outcomes.
Json slow_reads_ended(std::size_t count) {
    // Polls up to 100 times at 100 ms, roughly ten seconds. It returns null Json if the count
    // never arrives, and the caller's size assertion then fails and prints it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The guard returns null while the page is reloading and its bridge object is not yet
        // present.
        Json seen = slow_reads("return window.contract ? contract.invoke('test_slow_reads') : null;");
        if (seen.is_object() && seen["ended"].size() >= count) return seen["ended"];
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Json();
}

// The text the host records for a read whose data could not be handed to the page. Both going-away
// tests expect it as the newest outcome.
constexpr const char* not_delivered = "The reply's data could not be passed to the page. Please try again.";

// A reload while a slow read still fills the page's pipe: the page process lets the pipe go, the
// host's read ends at once with a failure instead of waiting on it, and the page works on.
TEST_F(BridgeContract, APageThatGoesAwayMidReadEndsTheRead) {
    PatternFiles dir;
    // Eight MiB with a 500 ms pause per step keeps the read running well past the 300 ms wait
    // before the reload.
    const std::size_t size = 8 * 1024 * 1024;
    Json path = dir.write("slow", size);
    // The slow-read record is shared by every test in the process, so the count taken before this
    // test is the baseline.
    std::size_t before = slow_reads()["ended"].size();
    // The slow read is deliberately not awaited. The reload is scheduled through setTimeout so the
    // script can still return true before the page unloads.
    auto started = page("const picked = await contract.invoke('test_pick_path', {path: " + path.dump() + R"(});
        contract.invoke('test_read_picked_slowly', {id: picked.id, maxBytes: )" + std::to_string(size) + R"(, pauseMs: 500});
        await new Promise(r => setTimeout(r, 300));
        setTimeout(() => location.reload(), 0);
        return true;)");
    ASSERT_EQ(settle(started), "true");
    // Waits for exactly one more ended read than the baseline.
    Json ended = slow_reads_ended(before + 1);
    ASSERT_EQ(ended.size(), before + 1) << ended.dump();
    // back() is the outcome just added, the read cut off by the reload.
    EXPECT_EQ(ended.back(), not_delivered);
    // The page reads on as before.
    EXPECT_EQ(settle(page(std::string(check_pattern) + "const picked = await contract.invoke('test_pick_path', {path: " +
                          path.dump() + "}); return check(await contract.invoke('read_picked', {id: picked.id, maxBytes: " +
                          std::to_string(size) + "}), " + std::to_string(size) + ");")),
              R"("ok")");
}

// A second view of the app, in the same page process, closed while its slow read is under way:
// the page process stops reading and closes the pipe as the page goes, and the host's read ends.
TEST_F(BridgeContract, AViewClosedMidReadEndsTheRead) {
    PatternFiles dir;
    const std::size_t size = 8 * 1024 * 1024;
    Json path = dir.write("closed", size);
    // This baseline of started and ended counts is what the later waits compare against.
    Json seen = slow_reads();
    ASSERT_TRUE(seen.is_object());
    // The main view is a toplevel window's direct child that is a WebKitWebView. If several match,
    // the last one found is kept.
    GtkWidget* main_view = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next)
        if (GtkWidget* child = GTK_IS_BIN(it->data) ? gtk_bin_get_child(GTK_BIN(it->data)) : nullptr;
            child && WEBKIT_IS_WEB_VIEW(child))
            main_view = child;
    g_list_free(windows);
    ASSERT_NE(main_view, nullptr);
    // "related-view" makes the new view share the main view's web process. Sharing its user
    // content manager gives it the same scripts and handlers, which is how window.__QAV__ appears
    // in it.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "related-view", main_view, "user-content-manager",
        webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(main_view)), nullptr));
    // An offscreen window realises the view without putting it on screen.
    GtkWidget* holder = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(holder), GTK_WIDGET(view));
    gtk_widget_show_all(holder);
    webkit_web_view_load_uri(view, "qav://app/");
    // The script polls up to 200 × 50 ms for the bridge object, then starts the slow read without
    // awaiting it.
    const std::string start = "(async () => { for (let i = 0; i < 200 && !window.__QAV__; i++) await new Promise(r => setTimeout(r, 50));"
                              "const picked = await window.__QAV__.invoke('test_pick_path', {path: " + path.dump() + "});"
                              "window.__QAV__.invoke('test_read_picked_slowly', {id: picked.id, maxBytes: " +
                              std::to_string(size) + ", pauseMs: 500}); })()";
    bool loaded = false;
    // This thread drives the GTK main context, so it iterates it by hand, up to 2000 × 5 ms, until
    // the load finishes with a URI set.
    for (int i = 0; i < 2000 && !loaded; ++i) {
        g_main_context_iteration(nullptr, FALSE);
        loaded = !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) != nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(loaded);
    // No callback is given; progress is seen through the started count instead.
    webkit_web_view_evaluate_javascript(view, start.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Waits up to 100 × 50 ms for the started count to move past the baseline, so the view is
    // closed only once its read is under way.
    for (int attempt = 0; attempt < 100 && slow_reads()["started"] == seen["started"]; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(slow_reads()["started"], seen["started"]) << "the second view's read did not start";
    // Destroying the holder destroys the view with it, ending its page mid-read.
    gtk_widget_destroy(holder);
    Json ended = slow_reads_ended(seen["ended"].size() + 1);
    ASSERT_EQ(ended.size(), seen["ended"].size() + 1) << ended.dump();
    EXPECT_EQ(ended.back(), not_delivered);
}

// Each result is [status, type without parameters, first 40 characters of the body]. Unknown deep
// paths, /index.html and an escaped ".." path all give exactly the start page. /about and /docs
// get their own pages. The wasm type comes from the extension or, for renamed.bin, the file's
// signature, and the escaped space is decoded before lookup.
TEST_F(BridgeContract, AppProtocolAnswersFromTheTableWithFallbacks) {
    auto r = page(R"(
        const get = async (path) => { const res = await fetch(path);
            return [res.status, (res.headers.get('content-type') || '').split(';')[0], (await res.text()).slice(0, 40)]; };
        const start = await get('/');
        const results = {};
        for (const path of ['/index.html', '/no/such/deep/path', '/about', '/docs', '/assets/decoder-x1.wasm',
                            '/assets/renamed.bin', '/assets/data.json', '/assets/space%20name.txt', '/%2e%2e/etc/passwd'])
            results[path] = await get(path);
        return {start, results};)");
    ASSERT_TRUE(r.has_value()) << r.error();
    const Json& start = (*r)["start"];
    const Json& results = (*r)["results"];
    EXPECT_EQ(start[0], 200);
    EXPECT_EQ(start[1], "text/html");
    // The whole triple is compared, so a fallback has to match status, type and body start.
    EXPECT_EQ(results["/index.html"], start);
    EXPECT_EQ(results["/no/such/deep/path"], start);
    EXPECT_EQ(results["/%2e%2e/etc/passwd"], start);
    EXPECT_EQ(results["/about"][2], "<p>about</p>");
    EXPECT_EQ(results["/docs"][2], "<p>docs</p>");
    EXPECT_EQ(results["/assets/decoder-x1.wasm"][1], "application/wasm");
    EXPECT_EQ(results["/assets/renamed.bin"][1], "application/wasm");  // recognised by its signature
    EXPECT_EQ(results["/assets/data.json"][1], "application/json");
    EXPECT_EQ(results["/assets/space%20name.txt"][2], "spaced");
}

// A bridge address with no command path gets 400, and the app address with no slash gets the start
// page as HTML. The second page call shows the view still answers afterwards.
TEST_F(BridgeContract, AddressesWithoutAPathNameNothing) {
    auto r = page(R"(
        const bridge = await fetch('qav-ipc://bridge', {method: 'POST', body: '{}'});
        const app = await fetch('qav://app');
        return [bridge.status, app.status, (app.headers.get('content-type') || '').split(';')[0]];)");
    EXPECT_EQ(settle(r), R"([400,200,"text/html"])");
    EXPECT_EQ(settle(page("return 'still here';")), R"("still here")");
}

TEST_F(BridgeContract, PageScriptsAreServedAsModulesWithoutAPolicy) {
    auto r = page(R"(
        const script = document.querySelector('script[type=module]').src;
        const res = await fetch(script);
        return [location.origin, isSecureContext, typeof crypto.subtle.digest,
                res.headers.get('content-type'), res.headers.get('content-security-policy')];)");
    EXPECT_EQ(settle(r), R"(["qav://app",true,"function","text/javascript",null])");
}

// A direct fetch carries no key and is refused with 400 and this text.
TEST_F(BridgeContract, CallsWithoutTheKeyOrFromAFrameAreRefused) {
    auto direct = page(R"(
        const res = await fetch('qav-ipc://bridge/echo', {method: 'POST', body: '{"text":"x"}'});
        return [res.status, await res.text()];)");
    EXPECT_EQ(settle(direct), R"([400,"Command echo refused: the call did not come from the application"])");

    // The sandboxed frame reports whether it sees the bridge object and what its own fetch got.
    // The same-origin frame only reports whether it sees the bridge object.
    auto frames = page(R"(
        const answer = new Promise(resolve => addEventListener('message', e => resolve(e.data), {once: true}));
        const frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.srcdoc = `<script>
            const report = (v) => parent.postMessage(v, '*');
            fetch('qav-ipc://bridge/echo', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{"text":"x"}'})
              .then(r => r.text().then(t => report(typeof window.__QAV__ + ' ' + r.status + ' ' + t)),
                    e => report(typeof window.__QAV__ + ' failed'));
        </scr` + `ipt>`;
        document.body.append(frame);
        const sameOrigin = document.createElement('iframe');
        sameOrigin.srcdoc = '<p>inner</p>';
        document.body.append(sameOrigin);
        await new Promise(r => sameOrigin.onload = r);
        const inner = typeof sameOrigin.contentWindow.__QAV__;
        return [await answer, inner];)");
    ASSERT_TRUE(frames.has_value()) << frames.error();
    std::string sandboxed = (*frames)[0];
    // Either a failed fetch or a 400 is accepted from the sandboxed frame; either way it must not
    // see window.__QAV__.
    EXPECT_TRUE(sandboxed == "undefined failed" || sandboxed.starts_with("undefined 400 ")) << sandboxed;
    EXPECT_EQ((*frames)[1], "undefined");
}

TEST_F(BridgeContract, WindowNeverLeavesTheApp) {
    auto r = page(R"(
        const before = location.href;
        location.href = 'http://127.0.0.1:9/elsewhere';
        await new Promise(r => setTimeout(r, 500));
        const link = document.createElement('a');
        link.href = 'https://example.invalid/';
        document.body.append(link);
        link.click();
        await new Promise(r => setTimeout(r, 300));
        const opened = window.open('https://example.invalid/');
        return [location.href === before, location.origin, opened === null];)");
    EXPECT_EQ(settle(r), R"([true,"qav://app",true])");
}

TEST_F(BridgeContract, OpenerOnlyTakesWebMailAndPhoneUrls) {
    // Each URL is refused at the call, and the rejection text is the fixed prefix followed by the
    // URL as given.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "qav://app/"}) {
        auto r = page(std::string("try { await contract.invoke('plugin:opener|open_url', {url: '") + url +
                      "'}); return 'opened'; } catch (e) { return e; }");
        EXPECT_EQ(settle(r), Json(std::string("Not allowed to open url ") + url).dump());
    }
}

TEST_F(BridgeContract, HttpProxyStreamsAResponseFromAnyPort) {
    httplib::Server server;
    std::string big(3 * 1024 * 1024 + 17, 'x');
    // Returns 201, echoes the request body, and sends the Authorization header back, so the page
    // can confirm both headers and body were forwarded.
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 201;
        res.set_header("X-Seen-Auth", req.get_header_value("Authorization"));
        res.set_content(req.body, "application/json");
    });
    server.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    server.set_keep_alive_timeout(1);  // the network loop keeps connections: stop soon
    // Port 0 picks a free port, so the proxy has to reach a port other than the usual ones.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    // Bodies are read until a zero-length part marks the end. The file URL is refused at fetch,
    // while port 9 is expected to fail only at fetch_send, where the connection is made.
    auto r = page(R"(
        const base = ')" + base + R"(';
        const rid = await contract.invoke('plugin:http|fetch', {method: 'POST', url: base + '/echo',
            headers: [['Authorization', 'Bearer t0k'], ['Content-Type', 'application/json']], body: '{"a":1}'});
        const head = await contract.invoke('plugin:http|fetch_send', {rid});
        const parts = [];
        for (;;) { const part = await contract.invoke('plugin:http|fetch_read_body', {rid});
                   if (part.byteLength === 0) break; parts.push(new TextDecoder().decode(part)); }
        const big = await contract.invoke('plugin:http|fetch', {method: 'GET', url: base + '/big', headers: []});
        await contract.invoke('plugin:http|fetch_send', {rid: big});
        let total = 0;
        for (;;) { const part = await contract.invoke('plugin:http|fetch_read_body', {rid: big});
                   if (part.byteLength === 0) break; total += part.byteLength; }
        let refused = '';
        try { await contract.invoke('plugin:http|fetch', {method: 'GET', url: 'file:///etc/passwd'}); }
        catch (e) { refused = e; }
        let unreachable = '';
        const dead = await contract.invoke('plugin:http|fetch', {method: 'GET', url: 'http://127.0.0.1:9/'});
        try { await contract.invoke('plugin:http|fetch_send', {rid: dead}); } catch (e) { unreachable = e; }
        return {status: head.status, auth: (head.headers.find(h => h[0].toLowerCase() === 'x-seen-auth') ?? [])[1] ?? JSON.stringify(head),
                body: parts.join(''), total, refused, unreachable: unreachable.length > 0};)");
    // The server is stopped and joined before any ASSERT can return early and leave its thread
    // running.
    server.stop();
    serving.join();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ((*r)["status"], 201);
    EXPECT_EQ((*r)["auth"], "Bearer t0k");
    EXPECT_EQ((*r)["body"], R"({"a":1})");
    EXPECT_EQ((*r)["total"], big.size());
    EXPECT_EQ((*r)["refused"], "url not allowed on the configured scope: file:///etc/passwd");
    EXPECT_EQ((*r)["unreachable"], true);
}

// A body larger than the proxy buffers makes the transfer pause until the page reads; reading on
// resumes it, and every byte arrives once, in order.
TEST_F(BridgeContract, HttpProxyPausesALargeBodyUntilThePageReadsIt) {
    httplib::Server server;
    std::string big(24 * 1024 * 1024, '\0');
    // Byte i is ((i*7) >> 10) cut to a char. For example, byte 1024 is 7, byte 37449 is 255, and
    // byte 37450 wraps to 0, which the page's & 255 reproduces.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7) >> 10);
    server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    server.set_keep_alive_timeout(1);  // the network loop keeps connections: stop soon
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Every 997th byte is checked against its absolute offset total + i. `wrong` keeps the first
    // offset that differs and stays -1 when all match.
    auto r = page("const url = 'http://127.0.0.1:" + std::to_string(port) + R"(/big';
        const rid = await contract.invoke('plugin:http|fetch', {method: 'GET', url, headers: []});
        await contract.invoke('plugin:http|fetch_send', {rid});
        await new Promise((r) => setTimeout(r, 300));  // the buffer fills and the transfer pauses
        let total = 0, wrong = -1;
        for (;;) {
            const part = new Uint8Array(await contract.invoke('plugin:http|fetch_read_body', {rid}));
            if (part.length === 0) break;
            for (let i = 0; i < part.length && wrong < 0; i += 997)
                if (part[i] !== (((total + i) * 7) >>> 10 & 255)) wrong = total + i;
            total += part.length;
        }
        return {total, wrong};)", std::chrono::seconds(60));
    server.stop();
    serving.join();
    ASSERT_TRUE(r.has_value()) << r.error();
    // The total proves no byte was lost or repeated across the pause and resume.
    EXPECT_EQ((*r)["total"], big.size());
    EXPECT_EQ((*r)["wrong"], -1);
}

// The page's alert() and confirm() are answered by the window's dialogs (scripted here) and return
// to the page's script synchronously.
TEST_F(BridgeContract, PageAlertAndConfirmAreAnswered) {
    // alert returns undefined, and confirm returns true because the scripted dialog accepts it.
    // Both return before the next statement runs.
    auto r = page("const a = alert('note'); const c = confirm('sure?'); return [a === undefined, c];");
    EXPECT_EQ(settle(r), "[true,true]");
}

}  // namespace
}  // namespace qav::test
