/*
 * Builds one real application for the whole test process and lets tests run scripts in its page.
 * Files from the contract page folder, plus a few extra files, are Brotli-compressed into global
 * storage. The asset list points into that storage, so it must outlive the app. open_app sends
 * data, cache and dialog answers to a private temporary folder, builds the app with the real
 * plugins and test commands, then polls until the start page is ready. page() runs one script and
 * pumps the GLib main loop until the script answers or the time limit passes.
 */
#include "webview_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>

#include "files/picked.hpp"
#include "flavor/scripted_dialogs.hpp"
#include "lib/config.hpp"
#include "plugins/dialog.hpp"
#include "plugins/http_proxy.hpp"
#include "plugins/opener.hpp"
#include "test_commands.hpp"

namespace qav::test {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<shell::App> the_app;
std::vector<std::string> stored_bytes;  // keeps the compressed assets alive
std::vector<std::string> stored_paths;
// Each entry views the strings in stored_paths and stored_bytes, so those strings must stay where
// they are for as long as the app serves them.
std::vector<shell::Asset> assets;

std::string compress(const std::string& bytes) {
    // The margin is added on top of Brotli's worst-case bound; size goes in as the buffer's
    // capacity and comes back as the bytes actually written.
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 64;
    std::string out(size, '\0');
    // Quality 5 with a 22-bit window.
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    // Trims the buffer from its capacity down to the compressed length reported through size.
    out.resize(size);
    return out;
}

void add_asset(const std::string& path, const std::string& bytes) {
    stored_paths.push_back(path);
    stored_bytes.push_back(compress(bytes));
}

// The contract page built by Vite, plus files that exercise the app protocol's lookups.
void load_assets() {
    const char* dir = QAV_CONTRACT_PAGE;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The folder's path is dropped and separators become forward slashes, so
        // <dir>/assets/app.js is stored as "/assets/app.js".
        add_asset("/" + fs::relative(entry.path(), dir).generic_string(), bytes.str());
    }
    add_asset("/about.html", "<p>about</p>");
    add_asset("/docs/index.html", "<p>docs</p>");
    // The same bytes under two names, one of them without a .wasm extension.
    add_asset("/assets/decoder-x1.wasm", std::string("\0asm\1\0\0\0", 8));
    add_asset("/assets/renamed.bin", std::string("\0asm\1\0\0\0", 8));
    add_asset("/assets/data.json", "{\"a\":1}");
    add_asset("/assets/space name.txt", "spaced");
    // Views are taken only after every add_asset call, because growing the vectors can move short
    // strings' characters.
    for (std::size_t i = 0; i < stored_paths.size(); ++i)
        assets.push_back({stored_paths[i], {reinterpret_cast<const std::uint8_t*>(stored_bytes[i].data()),
                                            stored_bytes[i].size()}});
}


std::string open_app() {
    // The static makes mkdtemp run once, replacing the XXXXXX with a fresh unique suffix.
    static std::string home = [] {
        char pattern[] = "/tmp/qav-webview-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    // Set before the build, so the app's data and cache go into the temporary folder instead of
    // the user's.
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("QAV_TEST_DIALOG_ANSWERS", (home + "/dialog-answers").c_str(), 1);
    load_assets();
    shell::AppContext context = application_context_for_tests(assets);
    shell::AppBuilder builder;
    builder.plugin(plugins::make_http_proxy())
        .plugin(plugins::make_dialog())
        .plugin(plugins::make_opener())
        .manage(std::make_shared<files::Picked>())
        .commands(test_commands())
        .flavor({.automation = false, .console_to_stderr = true, .dialogs = make_scripted_dialogs()});
    auto built = std::move(builder).build(std::move(context));
    // The error text becomes the failure that SetUp asserts is empty.
    if (!built) return built.error();
    the_app = std::move(*built);
    set_test_channel_sink(the_app->window().channels());
    // Scripts run before the start page has loaded land in the empty document that it replaces.
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto r = WebViewTest::page("return location.origin === 'qav://app' && !!window.contract;", std::chrono::seconds(2));
        if (r && *r == shell::Json(true)) return {};
        // Only the delay matters here, so the result is ignored.
        WebViewTest::page("await new Promise(r => setTimeout(r, 50));", std::chrono::milliseconds(100));
    }
    return "the contract page did not load";
}

}  // namespace

void WebViewTest::SetUp() {
    // The static means the app is opened once, on the first SetUp; every later test gets the same
    // window and checks the same stored failure.
    static const std::string failure = open_app();
    ASSERT_EQ(failure, "") << "the test window could not be opened";
}

shell::App& WebViewTest::app() { return *the_app; }

void WebViewTest::answer_dialogs(const std::string& lines) {
    // Truncating replaces any answers left over from earlier tests.
    std::ofstream(std::getenv("QAV_TEST_DIALOG_ANSWERS"), std::ios::trunc) << lines;
}

std::expected<shell::Json, std::string> WebViewTest::page(const std::string& body, std::chrono::milliseconds limit) {
    // Shared, because a script that outlives the limit still answers later.
    auto result = std::make_shared<std::optional<std::expected<shell::Json, std::string>>>();
    // The callback owns a copy of result, so an answer that arrives after page() has returned is
    // stored and then dropped.
    the_app->window().evaluate(body, [result](std::expected<shell::Json, std::string> r) { *result = std::move(r); });
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!*result && std::chrono::steady_clock::now() < deadline) {
        // A non-blocking iteration; when nothing was dispatched, a 1 ms sleep keeps the loop from
        // spinning.
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!*result) return std::unexpected(std::string("the page did not answer in time"));
    return std::move(**result);
}

}  // namespace qav::test
