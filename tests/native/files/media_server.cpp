#include "files/media_server.hpp"

#include <chrono>

namespace qav::test {
namespace {

// Cap on bytes written per provider call: 65536.
constexpr std::size_t piece = 64 * 1024;

// Writes bytes [offset, offset + length) of the pattern.
bool write_pattern(httplib::DataSink& sink, std::uint64_t offset, std::uint64_t length) {
    std::string data;
    data.reserve(piece);
    // Bytes come from byte_at with absolute offsets, so a slice at offset 65536 equals the same
    // positions of pattern(n) and slices join seamlessly.
    for (std::uint64_t i = offset; i < offset + length; ++i) data += MediaServer::byte_at(i);
    return sink.write(data.data(), data.size());
}

// The regex admits only digits, so stoull throws only on a number too large for 64 bits.
std::uint64_t number(const httplib::Request& req, int group = 1) { return std::stoull(req.matches[group].str()); }

}  // namespace

MediaServer::MediaServer() {
    routes();
    // Binding to any free port keeps tests from colliding; listen_after_bind blocks, so it runs on
    // its own thread, and the loop below makes url() usable once the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MediaServer::~MediaServer() {
    // Set before stop so that looping providers stop writing and their handlers can end before
    // join.
    stopping_ = true;
    server_.stop();
    thread_.join();
}

std::string MediaServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> MediaServer::paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

void MediaServer::record(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.push_back(path);
}

std::string MediaServer::pattern(std::uint64_t n) {
    std::string out;
    out.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) out += byte_at(i);
    return out;
}

void MediaServer::routes() {
    const std::string prefix = "(?:/teasers)?";
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        record(req.path);
        // Unhandled lets normal routing continue after the path is recorded.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get(prefix + R"(/bytes/(\d+)(?:\.\w+)?)", [](const httplib::Request& req, httplib::Response& res) {
        std::uint64_t n = number(req);
        if (n == 0) return res.set_content("", "application/octet-stream");  // a provider needs bytes
        // Content-Length n is declared and the body is served in slices of at most 64 KiB.
        res.set_content_provider(n, "application/octet-stream",
                                 [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return write_pattern(sink, offset, std::min<std::uint64_t>(length, piece));
                                 });
    });
    server_.Get(prefix + R"(/chunked/(\d+)(?:\.\w+)?)", [](const httplib::Request& req, httplib::Response& res) {
        std::uint64_t n = number(req);
        // No Content-Length: for n=70000 the chunks are 65536 and 4464 bytes, then done() sends
        // the closing chunk.
        res.set_chunked_content_provider("application/octet-stream",
                                         [n](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset >= n) {
                                                 sink.done();
                                                 return true;
                                             }
                                             return write_pattern(sink, offset, std::min<std::uint64_t>(n - offset, piece));
                                         });
    });
    server_.Get(prefix + R"(/letter/(\w)/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        char letter = req.matches[1].str()[0];
        std::uint64_t n = number(req, 2);
        res.set_content_provider(n, "application/octet-stream",
                                 [this, letter](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                     // The pause per write of at most 16 KiB keeps concurrent
                                     // downloads running at the same time.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                     std::string data(std::min<std::size_t>(length, 16 * 1024), letter);
                                     return !stopping_ && sink.write(data.data(), data.size());
                                 });
    });
    server_.Get(R"(/declared/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // The declared length comes from the path, but the provider fails on its first call, so no
        // body byte is sent.
        res.set_content_provider(number(req), "application/octet-stream",
                                 [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    });
    server_.Get(prefix + R"(/break/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        std::uint64_t n = number(req);
        res.set_content_provider(n, "application/octet-stream",
                                 [n](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (offset >= n / 4) return false;  // drops the connection
                                     // The three-way min keeps the last write from passing n/4;
                                     // for n=100000 one 25000-byte write goes out, then the next
                                     // call drops the connection.
                                     return write_pattern(sink, offset, std::min<std::uint64_t>({length, piece, n / 4 - offset}));
                                 });
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [this](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                             // The first chunk is 64 KiB, then 16 bytes every 20
                                             // ms with no end, so the transfer runs until it is
                                             // cancelled or the server stops.
                                             return !stopping_ && write_pattern(sink, offset, offset == 0 ? piece : 16);
                                         });
    });
    server_.Get(prefix + R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        res.status = static_cast<int>(number(req));
        res.set_content(answer_body, answer_type);
    });
    server_.Get("/endless-error", [this](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
            // Spaces in 64 KiB chunks with done() never called, so the error body never ends.
            std::string data(piece, ' ');
            return !stopping_ && sink.write(data.data(), data.size());
        });
    });
    server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // The redirect target is /bytes/n on this same server, so following it yields pattern(n).
        res.set_redirect("/bytes/" + req.matches[1].str());
    });
}

}  // namespace qav::test
