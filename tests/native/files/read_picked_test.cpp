// read_picked: the size test before reading, the maxBytes + 1 bound and the raw-byte reply.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "files/read_picked.hpp"
#include "files/support.hpp"
#include "platform/cloud.hpp"
#include "platform/services.hpp"

namespace qav::test {
namespace {

// On failure this records a test failure and returns empty bytes, so the comparison that follows
// also fails with a readable difference.
shell::Bytes copy_of(const shell::SharedBytes& shared) {
    auto bytes = shared.copy();
    if (!bytes) ADD_FAILURE() << bytes.error().message();
    return bytes.value_or(shell::Bytes{});
}

// Raw bytes in a memory file or in the heap, whichever the system offers.
shell::Bytes contents(const files::ReadBytes& read) {
    if (auto* heap = std::get_if<shell::Bytes>(&read)) return *heap;
    return copy_of(std::get<shell::SharedBytes>(read));
}

// A reply can be an error, JSON or bytes; each non-byte case records a failure and yields empty
// bytes.
shell::Bytes bytes_of(const shell::Reply& reply) {
    if (!reply) {
        ADD_FAILURE() << reply.error();
        return {};
    }
    if (std::holds_alternative<shell::Json>(*reply)) {
        ADD_FAILURE() << "not a byte reply";
        return {};
    }
    if (auto* heap = std::get_if<shell::Bytes>(&*reply)) return *heap;
    return copy_of(std::get<shell::SharedBytes>(*reply));
}

// Builds bytes from text without any terminator, for comparing with replies.
shell::Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ReadPicked, LimitIsInclusiveAndCheckedBeforeReading) {
    Harness h;
    auto id = h.pick(h.dir.write("photo.jpg", "12345"));
    // A limit equal to the size is accepted: 5 bytes with maxBytes 5.
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", 5}})), bytes("12345"));
    // Reset so the next check shows the refusal read nothing.
    h.platform->bytes_read = 0;
    EXPECT_EQ(h.failure("read_picked", {{"id", id}, {"maxBytes", 4}}), "file is 5 bytes, over the 4 limit");
    EXPECT_EQ(h.platform->bytes_read, 0u);
    // With the largest 64-bit limit the whole file is still read, so the limit plus one must not
    // wrap around to zero.
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", std::numeric_limits<std::uint64_t>::max()}})),
              bytes("12345"));
}

// A video's first frame needs only the file's start: a bigger file is not refused, only cut.
TEST(ReadPicked, TheStartOfAFileIsItsFirstBytesWhateverItsSize) {
    Harness h;
    auto id = h.pick(h.dir.write("clip.mp4", "0123456789"));
    // With start set, a 10-byte file and limit 4 give "0123", limits of 10 or more give all ten
    // bytes, and limit 0 gives nothing.
    for (auto [limit, expected] : {std::pair{4, "0123"}, {10, "0123456789"}, {64, "0123456789"}, {0, ""}}) {
        h.platform->bytes_read = 0;
        EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", limit}, {"start", true}})), bytes(expected))
            << limit;
        // The count read equals the bytes returned, so in start mode no byte past the limit is
        // read, unlike the one extra byte of a normal read.
        EXPECT_EQ(h.platform->bytes_read, std::string_view(expected).size()) << limit;
    }
}

TEST(ReadPicked, TinyFilesAndZeroLimits) {
    Harness h;
    auto empty = h.pick(h.dir.write("empty", ""));
    auto one = h.pick(h.dir.write("one", "x"));
    // An empty file is within a zero limit, since 0 is not over 0.
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", empty}, {"maxBytes", 0}})), shell::Bytes{});
    EXPECT_EQ(h.failure("read_picked", {{"id", one}, {"maxBytes", 0}}), "file is 1 bytes, over the 0 limit");
}

TEST(ReadPicked, AFileThatShrinksGivesItsShorterContent) {
    Harness h;
    auto file = h.dir.write("backup.json", "0123456789");
    auto id = h.pick(file);
    // after_size runs just after the size is taken, so the file shrinks between the size check and
    // the read; the reply is its current "0123", not ten bytes.
    h.platform->after_size = [](const fs::path& path) { fs::resize_file(path, 4); };
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", 10}})), bytes("0123"));
}

TEST(ReadPicked, AFileThatGrowsPastTheLimitFailsAfterAtMostOneByteMore) {
    Harness h;
    auto file = h.dir.write("backup.json", "0123456789");
    auto id = h.pick(file);
    h.platform->after_size = [](const fs::path& path) {
        // Appends 3 << 20 = 3,145,728 bytes after the size check saw 10.
        std::ofstream(path, std::ios::app) << std::string(3 << 20, 'g');
    };
    // The size check passed (10 is within 12), so the refusal comes from the read, which stops at
    // 13 bytes, one past the limit.
    EXPECT_EQ(h.failure("read_picked", {{"id", id}, {"maxBytes", 12}}), "file is over the 12 limit");
    EXPECT_EQ(h.platform->bytes_read, 13u);
}

// The system's own files are copied inside the kernel, past the first step's size too; the bound
// holds there as well, and a read continues from the file's current position.
TEST(ReadBounded, SystemFilesAreReadWholeOrToOneByteOverTheLimit) {
    Harness h;
    // 300 * 1024 + 7 = 307,207 bytes, with a pattern that changes every 4096 bytes, so a chunk
    // read twice or out of place shows as a difference.
    std::string data(300 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + (i >> 12));
    auto path = h.dir.write("big.bin", data);
    auto read = [&](std::uint64_t skip, std::uint64_t max) {
        // Uses the real system services, not the fake platform, so the read is neither counted nor
        // hooked.
        auto file = platform::system_services()->open_read(path);
        if (!file) return shell::Bytes{};
        // Bytes already read move the file position, so read_bounded must start from there.
        if (skip > 0) {
            shell::Bytes head(skip);
            EXPECT_EQ((*file)->read(head).value_or(0), skip);
        }
        auto bytes = files::read_bounded(**file, max);
        EXPECT_TRUE(bytes) << bytes.error().text();
        return bytes ? contents(*bytes) : shell::Bytes{};
    };
    const shell::Bytes all(data.begin(), data.end());
    EXPECT_EQ(read(0, data.size()), all);
    EXPECT_EQ(read(0, std::numeric_limits<std::uint64_t>::max()), all);
    // A limit of 70000 returns 70001 bytes: the one byte over is what shows the file is larger.
    EXPECT_EQ(read(0, 70000), shell::Bytes(all.begin(), all.begin() + 70001));
    // After skipping 5 bytes the 307,202 left are within the limit and come back whole.
    EXPECT_EQ(read(5, data.size()), shell::Bytes(all.begin() + 5, all.end()));
}

TEST(ReadPicked, AGrowingFileWithinTheLimitIsReadWhole) {
    Harness h;
    auto file = h.dir.write("a.bin", "ab");
    auto id = h.pick(file);
    // Grows from 2 to 4 bytes after the size check; 4 is within 100, so the read goes to the end
    // of the file, not to the size first seen.
    h.platform->after_size = [](const fs::path& path) { std::ofstream(path, std::ios::app) << "cd"; };
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", 100}})), bytes("abcd"));
}

TEST(ReadPicked, HandlesAreKeptAndMayBeReadAgain) {
    Harness h;
    auto id = h.pick(h.dir.write("a.txt", "hi"));
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", 2}})), bytes("hi"));
    // A second read of the same id returns the same bytes; reading does not use up the handle.
    EXPECT_EQ(bytes_of(h.call("read_picked", {{"id", id}, {"maxBytes", 2}})), bytes("hi"));
    h.json("forget_picked", {{"id", id}});
    EXPECT_EQ(h.failure("read_picked", {{"id", id}, {"maxBytes", 2}}), "that file is no longer available");
}

TEST(ReadPicked, CloudAdviceOnlyForOpenFailures) {
    Harness h;
    auto id = h.pick(h.dir.write("a.txt", "hi"));
    // Only reads fail here, opening succeeds, so the reply is the system text with its code and no
    // cloud advice.
    h.platform->read_error = platform::OsError{362, "The cloud file provider is not running."};
    EXPECT_EQ(h.failure("read_picked", {{"id", id}, {"maxBytes", 2}}),
              "The cloud file provider is not running. (os error 362)");
    // The same error on opening gets the cloud advice instead.
    h.platform->open_error = h.platform->read_error;
    EXPECT_TRUE(h.failure("read_picked", {{"id", id}, {"maxBytes", 2}}).starts_with("OneDrive (or your cloud"));
}

TEST(ReadPicked, BadLimitsAreRejectedBeforeTheFileIsTouched) {
    Harness h;
    auto id = h.pick(h.dir.write("a.txt", "hi"));
    // Any open would fail with this text, so a message about the arguments shows they were checked
    // before the file was opened.
    h.platform->open_error = platform::OsError{5, "should not be opened"};
    EXPECT_EQ(h.failure("read_picked", {{"id", id}}),
              "invalid args `maxBytes` for command `read_picked`: command read_picked missing required key maxBytes");
    // A negative, a fractional and a string limit are each refused as invalid arguments.
    for (auto bad : {nlohmann::json(-1), nlohmann::json(1.5), nlohmann::json("10")})
        EXPECT_TRUE(h.failure("read_picked", {{"id", id}, {"maxBytes", bad}}).starts_with("invalid args `maxBytes`"));
}

}  // namespace
}  // namespace qav::test
