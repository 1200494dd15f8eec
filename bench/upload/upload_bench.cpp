// Bench driver for the native file services: runs the real code paths on a given file and prints
// one "key value" line per measurement for bench/upload/run.sh to compare against its references.
//
//   bench_upload upload BASE_URL TOKEN FILE     upload_seed, as the page would call it
//   bench_upload video_info FILE                video_info against a plain stat
//   bench_upload read_picked FILE               read_picked against a plain whole-file read
#include <sys/stat.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/picked.hpp"
#include "files/picked_video_info.hpp"
#include "files/read_picked.hpp"
#include "files/upload.hpp"
#include "videoinfo/video_info.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A line of /proc/self/status in KiB, e.g. VmRSS or VmHWM.
long status_kib(const char* key) {
    // Takes the first line starting with key. The key is passed without its colon, so strlen(key)
    // + 1 skips the colon and stol skips the spaces: "VmRSS:   12345 kB" gives 12345. Returns -1
    // when no line matches.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key) + 1));
    return -1;
}

// Runs a task on the runtime and waits here for its result.
template <class T>
T wait(qav::shell::Runtime& runtime, qav::shell::Task<T> task) {
    // use_future makes co_spawn return a future. get blocks this thread until the task has
    // finished on the runtime's executor, and rethrows any exception it ended with.
    return asio::co_spawn(runtime.executor(), std::move(task), asio::use_future).get();
}

// Exits the program with 1 when the file cannot be registered, so callers only ever get an id
// back.
std::string pick(qav::files::Picked& picked, const char* path) {
    auto file = qav::files::register_picked(picked, path);
    if (!file) {
        std::fprintf(stderr, "cannot pick %s: %s\n", path, file.error().c_str());
        std::exit(1);
    }
    return file->id;
}

// Measures one upload_seed call end to end. The callback only counts progress messages, and the
// figures are the wall time, RSS before the call, and peak RSS after it.
int upload(const char* base_url, const char* token, const char* path) {
    qav::files::Picked picked;
    qav::shell::Runtime runtime(1, 1);
    // The request's fields are positional. The picked id comes from pick, which has already exited
    // on failure.
    qav::files::UploadRequest request{"bench", base_url, token, pick(picked, path), std::nullopt, "bench",
                                      "", "", false, std::nullopt, std::nullopt};
    std::uint64_t messages = 0;
    long rss_before = status_kib("VmRSS");
    auto start = Clock::now();
    auto result = wait(runtime, qav::files::upload_seed(picked, runtime, request,
                                                        [&](std::uint64_t, std::uint64_t) { ++messages; }));
    double took = seconds_since(start);
    if (!result) {
        std::fprintf(stderr, "upload failed: %s\n", result.error().c_str());
        return 1;
    }
    std::printf("status %u\nseconds %.3f\nprogress_messages %llu\nrss_before_kib %ld\npeak_rss_kib %ld\n",
                result->status, took, static_cast<unsigned long long>(messages), rss_before, status_kib("VmHWM"));
    // The body is shown only for a status other than 200 or 201, cut at 300 characters by %.300s.
    if (result->status != 200 && result->status != 201) std::fprintf(stderr, "node said: %.300s\n", result->body.c_str());
    return result->status == 200 || result->status == 201 ? 0 : 1;
}

// Counts what the box reader reads.
class CountingReader final : public qav::videoinfo::PositionedReader {
public:
    // Does not own the FILE: the caller opens it and closes it after the read.
    explicit CountingReader(std::FILE* file) : file_(file) {}
    // A failed seek returns 0 and is not counted. Every other call counts as one read, short ones
    // included.
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
        std::size_t n = std::fread(into.data(), 1, into.size(), file_);
        bytes += n;
        ++reads;
        return n;
    }
    std::uint64_t bytes = 0, reads = 0;

private:
    std::FILE* file_;
};

// Averages 2000 picked_video_info calls against 2000 plain stats of the same path. One separate
// counted run of the box reader then gives how many bytes and reads a parse takes.
int video_info(const char* path) {
    constexpr int rounds = 2000;
    qav::files::Picked picked;
    auto id = pick(picked, path);
    std::optional<qav::videoinfo::VideoInfo> info;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) info = picked_video_info(picked, id);
    double per_call = seconds_since(start) / rounds;
    start = Clock::now();
    struct stat st {};
    for (int i = 0; i < rounds; ++i) ::stat(path, &st);
    double per_stat = seconds_since(start) / rounds;
    std::FILE* file = std::fopen(path, "rb");
    CountingReader counter(file);
    // Its result is dropped; only the counter's totals are printed. The size comes from the last
    // stat.
    qav::videoinfo::read_video_info(counter, static_cast<std::uint64_t>(st.st_size));
    std::fclose(file);
    // Checked after timing; info holds the last round's result.
    if (!info) {
        std::fprintf(stderr, "no video information in %s\n", path);
        return 1;
    }
    std::printf("duration %.3f\nwidth %u\nheight %u\nbytes_read %llu\nreads %llu\nvideo_info_us %.1f\nstat_us %.1f\n",
                info->duration, info->width, info->height, static_cast<unsigned long long>(counter.bytes),
                static_cast<unsigned long long>(counter.reads), per_call * 1e6, per_stat * 1e6);
    return 0;
}

// Averages 20 read_picked calls against 20 plain whole-file reads. The limit 31'457'280 is 30 ×
// 1048576 bytes, i.e. 30 MiB.
int read_picked(const char* path) {
    constexpr int rounds = 20;
    qav::files::Picked picked;
    qav::shell::Runtime runtime(1, 1);
    auto id = pick(picked, path);
    std::size_t got = 0;
    auto start = Clock::now();
    // Only the size comes back here: the reply's memory file is what read_picked hands the page.
    auto size_read = [&]() -> qav::shell::Task<std::size_t> {
        auto bytes = co_await qav::files::read_picked(picked, runtime, id, 31'457'280);
        // A failed read counts as 0 bytes, which shows up as "bytes 0" in the output.
        co_return bytes ? qav::files::size_of(*bytes) : 0;
    };
    for (int i = 0; i < rounds; ++i) got = wait(runtime, size_read());
    double ours = seconds_since(start) / rounds;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        // The same size-then-read pattern as a plain reference, with the buffer dropped each
        // round.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    double plain = seconds_since(start) / rounds;
    // got is the last round's size.
    std::printf("bytes %zu\nread_picked_ms %.2f\nplain_read_ms %.2f\n", got, ours * 1e3, plain * 1e3);
    return 0;
}

}  // namespace

// Picks the mode by its name and exact argument count; anything else prints the usage and returns
// 2.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "upload" && argc == 5) return upload(argv[2], argv[3], argv[4]);
    if (mode == "video_info" && argc == 3) return video_info(argv[2]);
    if (mode == "read_picked" && argc == 3) return read_picked(argv[2]);
    std::fprintf(stderr, "usage: bench_upload upload BASE_URL TOKEN FILE | video_info FILE | read_picked FILE\n");
    return 2;
}
