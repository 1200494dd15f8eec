/*
 * Runs one server thread that accepts one connection at a time on a loopback port the system
 * picks, reads each request's head up to the blank line plus its declared body, counts it, then
 * writes the scripted pieces with a pause between them. A mutex guards stopping_, released_ and
 * requests_, and the condition variable woken_ lets release() or the destructor end a pause early.
 * The destructor must both wake any pause and unblock accept before joining, or the join would
 * hang.
 */
#include "files/raw_server.hpp"

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cctype>

namespace qav::test {
namespace {

using asio::ip::tcp;

// The request's declared body length; 0 when it declares none.
std::size_t content_length(std::string head) {
    // Lower-cases the whole head so the header name matches in any case the client sends; the head
    // is taken by value, so the caller's text is left as it was.
    std::ranges::transform(head, head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading CRLF anchors the match at the start of a header line, so a header such as
    // "x-content-length:" does not match.
    auto at = head.find("\r\ncontent-length:");
    // 17 is the length of "\r\ncontent-length:"; stoull skips the space after the colon and stops
    // at the CR, so ": 12\r\n" gives 12.
    return at == std::string::npos ? 0 : std::stoull(head.substr(at + 17));
}

}  // namespace

// Port 0 lets the system choose a free port, which url() reads back; the thread starts in the
// body, after the mutex, condition variable and flags declared after thread_ are built.
RawServer::RawServer(std::vector<std::string> pieces, std::chrono::milliseconds pause)
    : pieces_(std::move(pieces)), pause_(pause), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
    {
        // Set under the lock so a pause checking its predicate cannot miss the stop.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_all();
    // Wakes the accept that the server thread may be waiting in.
    asio::error_code ignored;
    tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
}

std::string RawServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
}

std::size_t RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawServer::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    woken_.notify_all();
}

bool RawServer::wait(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // The predicate is checked first, so with a zero pause this only reads the flags; clearing
    // released_ makes one release() end one pause.
    woken_.wait_for(lock, pause, [this] { return stopping_ || released_; });
    released_ = false;
    return !stopping_;
}

void RawServer::serve() {
    for (;;) {
        tcp::socket socket(io_);
        asio::error_code error;
        acceptor_.accept(socket, error);
        // Checked after each accept, so the destructor's poke connection ends the loop instead of
        // being answered.
        if (!wait(std::chrono::milliseconds(0))) return;
        // A failed accept is skipped and the loop accepts again.
        if (!error) answer(socket);
    }
}

void RawServer::answer(tcp::socket& socket) {
    asio::error_code error;
    std::string received;
    // read_until may read past the blank line; head_end counts only through it, so any extra bytes
    // are already body.
    std::size_t head_end = asio::read_until(socket, asio::dynamic_buffer(received), "\r\n\r\n", error);
    if (error) return;
    std::size_t body = content_length(received.substr(0, head_end));
    std::size_t have = received.size() - head_end;
    // With Content-Length 10 and 4 body bytes already read, exactly 6 more are read.
    if (body > have) asio::read(socket, asio::dynamic_buffer(received), asio::transfer_exactly(body - have), error);
    if (error) return;
    {
        std::lock_guard lock(mutex_);
        // Counted only once the whole declared body has arrived; an early close fails the read
        // above and is not counted.
        ++requests_;
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        // The first piece goes at once; a stop ends the pieces early but the send side is still
        // shut down.
        if (i > 0 && !wait(pause_)) break;
        asio::write(socket, asio::buffer(pieces_[i]), error);
        if (error) break;
    }
    // Half-closing tells the client the answer is over; the socket itself closes when serve's loop
    // iteration ends.
    socket.shutdown(tcp::socket::shutdown_send, error);
}

}  // namespace qav::test
