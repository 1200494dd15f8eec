#pragma once
// A pipe into the calling page's process, for a large byte reply: the page takes the bytes in as
// they are read, so they are neither held whole by the host nor copied through the resource loader.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace qav::shell {

// The write end of the pipe and the id under which the page expects its bytes. Dropping it closes
// the write end, which ends the bytes for the page.
class PagePipe {
public:
    using Close = int (*)(int);
    PagePipe(std::uint64_t id, int descriptor, Close close) : id_(id), fd_(descriptor), close_(close) {}
    PagePipe(PagePipe&& other) noexcept
        : id_(other.id_), fd_(std::exchange(other.fd_, -1)), close_(other.close_) {}
    PagePipe& operator=(PagePipe&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = other.id_;
            fd_ = std::exchange(other.fd_, -1);
            close_ = other.close_;
        }
        return *this;
    }
    ~PagePipe() { reset(); }

    std::uint64_t id() const { return id_; }
    int descriptor() const { return fd_; }

private:
    void reset() {
        if (fd_ >= 0) close_(std::exchange(fd_, -1));
    }
    std::uint64_t id_;
    int fd_;
    Close close_;
};

// Announces a reply of `size` bytes to the calling page and gives the pipe to write them into, or
// nothing when the page cannot take bytes this way now (its view is gone, no pipe could be made).
// Called on the window's thread only, and only while the call runs. Empty when the calling page
// has no such way at all (its process lacks the extension).
using OpenPagePipe = std::function<std::optional<PagePipe>(std::uint64_t size)>;

// A reply whose bytes went to the page through its pipe: the page matches them by id and checks
// their count.
struct SentToPage {
    std::uint64_t id = 0;
    std::uint64_t count = 0;
    std::uint64_t size() const { return count; }
};

}  // namespace qav::shell
