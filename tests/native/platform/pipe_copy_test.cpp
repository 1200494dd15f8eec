// Copying a file into a pipe read by someone else: the bound, and the three ways it ends early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "platform/pipe_copy.hpp"

namespace qav::platform {
namespace {

using Kind = PipeCopyFailure::Kind;
using namespace std::chrono_literals;

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
};

// A temporary file holding `size` patterned bytes, open for reading.
struct File {
    std::string path, data;
    int fd = -1;
    explicit File(std::size_t size, int flags = O_RDONLY) : data(size, '\0') {
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + (i >> 11));
        char name[] = "/tmp/qav-pipe-copy-XXXXXX";
        int out = mkstemp(name);
        path = name;
        EXPECT_EQ(::write(out, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(out);
        fd = open(name, flags | O_CLOEXEC);
    }
    ~File() {
        close(fd);
        unlink(path.c_str());
    }
};

// Everything the pipe gives until its write end closes, read on a thread of its own.
std::future<std::string> drain(int fd) {
    return std::async(std::launch::async, [fd] {
        std::string got;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0) got.append(chunk, static_cast<std::size_t>(n));
        return got;
    });
}

// Each case both ways: the kernel's copy, and through memory for file systems that refuse it.
class CopyToPipe : public ::testing::TestWithParam<bool> {};

TEST_P(CopyToPipe, CopiesToTheEndOrTheLimitFromTheCurrentPosition) {
    File file(3 * 1024 * 1024 + 5);
    struct Case {
        off_t skip;
        std::uint64_t limit;
        std::size_t expected;
    };
    for (auto c : {Case{0, ~0ull, file.data.size()}, Case{0, 70001, 70001}, Case{0, file.data.size() + 1, file.data.size()},
                   Case{5, ~0ull, file.data.size() - 5}, Case{0, 0, 0}}) {
        lseek(file.fd, c.skip, SEEK_SET);
        Pipe pipe;
        auto got = drain(pipe.read);
        std::uint64_t steps = 0;
        auto copied = copy_to_pipe(file.fd, pipe.write, {c.limit, 5s, [&](std::uint64_t) { ++steps; }, GetParam()});
        close(std::exchange(pipe.write, -1));
        ASSERT_TRUE(copied) << copied.error().error.text();
        EXPECT_EQ(*copied, c.expected) << c.limit;
        EXPECT_EQ(got.get(), file.data.substr(static_cast<std::size_t>(c.skip), c.expected)) << c.limit;
        EXPECT_EQ(steps > 0, c.expected > 0);
    }
}

TEST_P(CopyToPipe, AReaderThatLeavesOrTakesNothingEndsTheCopy) {
    File file(4 * 1024 * 1024);
    {
        // Under the default handling, where a write to a pipe without reader would end the process.
        auto before = std::signal(SIGPIPE, SIG_DFL);
        Pipe pipe;
        close(std::exchange(pipe.read, -1));
        auto copied = copy_to_pipe(file.fd, pipe.write, {~0ull, 5s, {}, GetParam()});
        std::signal(SIGPIPE, before);
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error().kind, Kind::reader_gone);
    }
    {
        lseek(file.fd, 0, SEEK_SET);
        Pipe pipe;  // read by no one: fills, then the wait for room runs out
        auto start = std::chrono::steady_clock::now();
        auto copied = copy_to_pipe(file.fd, pipe.write, {~0ull, 200ms, {}, GetParam()});
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error().kind, Kind::reader_stalled);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    }
    {
        lseek(file.fd, 0, SEEK_SET);
        Pipe pipe;  // the reader leaves while the copy waits for room
        auto copy = std::async(std::launch::async, [&] { return copy_to_pipe(file.fd, pipe.write, {~0ull, 10s, {}, GetParam()}); });
        std::this_thread::sleep_for(100ms);
        close(std::exchange(pipe.read, -1));
        auto copied = copy.get();
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error().kind, Kind::reader_gone);
    }
}

TEST_P(CopyToPipe, AFailedReadGivesTheSystemsText) {
    File file(100, O_WRONLY);
    Pipe pipe;
    auto copied = copy_to_pipe(file.fd, pipe.write, {~0ull, 1s, {}, GetParam()});
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().kind, Kind::read);
    EXPECT_EQ(copied.error().error.text(), "Bad file descriptor (os error 9)");
}

INSTANTIATE_TEST_SUITE_P(BothWays, CopyToPipe, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Kernel" : "Memory"; });

}  // namespace
}  // namespace qav::platform
