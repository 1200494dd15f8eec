// Bench driver for downloads, for bench/download/run.sh:
//
//   bench_download serve SIZE        a plain HTTP server on 127.0.0.1 answering every GET with SIZE
//                                    bytes (a repeated block of random bytes, declared length);
//                                    prints "url http://127.0.0.1:PORT/file.bin", runs until killed
//   bench_download fetch URL DEST    the download routine of download_file, with a progress
//                                    channel's worth of reports; prints "key value" lines
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/download.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A line of /proc/self/status in KiB, e.g. VmRSS or VmHWM.
long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key) + 1));
    return -1;
}

int serve(std::uint64_t size) {
    static std::vector<char> block(1 << 20);
    std::mt19937_64 random(42);
    for (char& c : block) c = static_cast<char>(random());
    httplib::Server server;
    server.Get("/file.bin", [size](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(size, "application/octet-stream",
                                 [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::size_t at = offset % block.size();
                                     std::size_t n = std::min(length, block.size() - at);
                                     return sink.write(block.data() + at, n);
                                 });
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::printf("url http://127.0.0.1:%d/file.bin\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}

int fetch(const char* url, const char* destination) {
    qav::shell::Runtime runtime(2, 2);
    std::uint64_t reports = 0;
    long rss_before = status_kib("VmRSS");
    auto start = Clock::now();
    qav::files::DownloadJob job{url, destination, qav::files::file_download_limits};
    auto count = [&reports](std::uint64_t, std::optional<std::uint64_t>) { ++reports; };
    auto task = qav::files::download(runtime, std::move(job), count);
    auto done = asio::co_spawn(runtime.executor(), std::move(task), asio::use_future).get();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!done) {
        std::fprintf(stderr, "download failed: %s\n", done.error().c_str());
        return 1;
    }
    std::printf("seconds %.3f\nprogress_reports %llu\nrss_before_kib %ld\npeak_rss_kib %ld\n", seconds,
                static_cast<unsigned long long>(reports), rss_before, status_kib("VmHWM"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 3) return serve(std::stoull(argv[2]));
    if (mode == "fetch" && argc == 4) return fetch(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_download serve SIZE | fetch URL DEST\n");
    return 2;
}
