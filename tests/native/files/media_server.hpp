#pragma once
// A node stand-in on 127.0.0.1 for downloads: bodies of any size, with or without a declared
// length, failures with and without a JSON detail, bodies that break off or never end, and a
// record of the paths asked for. Bodies are a repeating pattern, so a test can tell them apart and
// see that nothing was mixed.
//
//   /bytes/N[.ext]        N bytes of byte_at(i), Content-Length declared
//   /chunked/N[.ext]      the same with no declared length (chunked), in 64 KiB pieces
//   /letter/C/N           N bytes of the letter C, sent slowly enough to overlap another download
//   /declared/N           declares N bytes, then closes without sending any
//   /break/N              declares N bytes, sends a quarter, then drops the connection
//   /slow                 64 KiB, then a trickle until the test ends
//   /status/S             status S with the body set in answer_body
//   /endless-error        status 500 with a body that never ends
//   /redirect/N           302 to /bytes/N
// Any path may start with "/teasers": "/teasers/bytes/N.mp4" is "/bytes/N.mp4".
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qav::test {

class MediaServer {
public:
    MediaServer();
    ~MediaServer();

    std::string url(const std::string& path = "") const;
    std::vector<std::string> paths() const;

    static char byte_at(std::uint64_t i) { return static_cast<char>('a' + i % 26); }
    static std::string pattern(std::uint64_t n);

    std::string answer_body;
    std::string answer_type = "application/json";

private:
    void routes();
    void record(const std::string& path);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

}  // namespace qav::test
