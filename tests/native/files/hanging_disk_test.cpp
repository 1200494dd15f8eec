// A file system that hangs (a sleeping network share, a pulled USB stick, a cloud mount) holds up
// only the transfer whose file is on it: the page's other requests go on, a cancel answers at once,
// and once the file system lets go nothing is left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>

#include "files/download_target.hpp"
#include "files/media_server.hpp"
#include "files/raw_server.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Holds whoever passes it until it is opened, and tells the test that someone waits.
class Latch {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool someone_waits() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return waiting_ > 0; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// Opens the latch however the test ends, so that nothing stays stuck in it.
struct OpenAtEnd {
    Latch& latch;
    ~OpenAtEnd() { latch.open(); }
};

// Real temporary files on a disk that hangs at one stage: creating the file, a write, the flush or
// the rename.
class HangingDisk : public std::enable_shared_from_this<HangingDisk> {
public:
    HangingDisk(std::string stage, Latch& latch) : stage_(std::move(stage)), latch_(latch) {}

    files::MakeDownloadTarget maker() {
        return [disk = shared_from_this()](const fs::path& destination) { return disk->make(destination); };
    }
    // Every file asked for has been made and closed again (waits up to a minute).
    bool all_closed() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return asked_ > 0 && closed_ == asked_; });
    }

private:
    class File final : public files::DownloadTarget {
    public:
        File(std::unique_ptr<files::DownloadTarget> real, std::shared_ptr<HangingDisk> disk)
            : real_(std::move(real)), disk_(std::move(disk)) {}
        ~File() override {
            real_.reset();
            disk_->closed();
        }
        std::expected<void, platform::OsError> write(std::span<const std::uint8_t> bytes) override {
            disk_->at("write");
            return real_->write(bytes);
        }
        std::expected<void, platform::OsError> sync_and_close() override {
            disk_->at("flush");
            return real_->sync_and_close();
        }
        std::expected<void, platform::OsError> replace(const fs::path& destination) override {
            disk_->at("rename");
            return real_->replace(destination);
        }

    private:
        std::unique_ptr<files::DownloadTarget> real_;
        std::shared_ptr<HangingDisk> disk_;
    };

    std::expected<std::unique_ptr<files::DownloadTarget>, platform::OsError> make(const fs::path& destination) {
        {
            std::lock_guard lock(mutex_);
            ++asked_;
        }
        at("create");
        auto real = files::new_file_beside(destination);
        if (!real) {
            closed();
            return std::unexpected(real.error());
        }
        return std::make_unique<File>(std::move(*real), shared_from_this());
    }
    void at(std::string_view stage) {
        if (stage == stage_) latch_.pass();
    }
    void closed() {
        std::lock_guard lock(mutex_);
        ++closed_;
        changed_.notify_all();
    }

    std::string stage_;
    Latch& latch_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int asked_ = 0, closed_ = 0;
};

// The page's other requests are answered while a file's reads or writes hang.
void expect_the_proxy_answers(Harness& h, const MediaServer& media) {
    auto asked = Clock::now();
    auto proxied = std::async(std::launch::async, [&] { return through_proxy(h.net(), media.url("/bytes/5")); });
    ASSERT_EQ(proxied.wait_for(60s), std::future_status::ready) << "the network thread waits for the disk";
    EXPECT_LT(Clock::now() - asked, 200ms);
    EXPECT_EQ(proxied.get(), "200 " + MediaServer::pattern(5));
}

// Cancels through the command and expects the transfer's reply within the bound a user notices.
void expect_cancel_answers_at_once(Harness& h, std::future<shell::Reply>& transfer, const std::string& command,
                                   nlohmann::json args, const std::string& cancelled) {
    auto asked = Clock::now();
    EXPECT_EQ(h.json(command, std::move(args)), nullptr);
    ASSERT_EQ(transfer.wait_for(60s), std::future_status::ready);
    EXPECT_LT(Clock::now() - asked, 200ms);
    auto reply = transfer.get();
    ASSERT_FALSE(reply) << (reply && std::holds_alternative<shell::Json>(*reply) ? std::get<shell::Json>(*reply).dump() : "");
    EXPECT_EQ(reply.error(), cancelled);
}

TEST(HangingDisk, AReadThatHangsHoldsUpOnlyItsUpload) {
    for (bool cancel : {true, false}) {  // or let the disk go and expect the node's answer
        SCOPED_TRACE(cancel ? "cancelled" : "let go");
        // The servers outlive the harness, whose network loop closes the connections it keeps.
        RawServer node({"HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}"});
        MediaServer media;
        Latch latch;
        Harness h;
        OpenAtEnd open_at_end{latch};
        std::atomic<bool> hang_once{true};
        h.platform->before_read = [&] {
            if (hang_once.exchange(false)) latch.pass();
        };
        nlohmann::json args{{"uploadId", "u1"}, {"baseUrl", node.url()}, {"token", "t"},
                            {"fileId", h.pick(h.dir.sparse("clip.mp4", 8 << 20))}, {"text", nullptr},
                            {"title", "T"}, {"description", ""}, {"tags", ""}, {"exclusive", false},
                            {"teaserSeconds", nullptr}, {"thumbnail", nullptr}, {"onProgress", "qav-channel:1"}};
        auto upload = std::async(std::launch::async, [&] { return h.call("upload_seed", args); });
        ASSERT_TRUE(latch.someone_waits());

        expect_the_proxy_answers(h, media);
        if (cancel) {
            expect_cancel_answers_at_once(h, upload, "cancel_upload", {{"uploadId", "u1"}}, "Upload cancelled.");
            latch.open();  // the read returns into an upload that is gone
        } else {
            latch.open();
            auto reply = upload.get();
            ASSERT_TRUE(reply) << reply.error();
            EXPECT_EQ(std::get<shell::Json>(*reply).value("status", 0), 201);
        }
    }
}

TEST(HangingDisk, AWriteThatHangsHoldsUpOnlyItsDownload) {
    struct Case {
        const char* stage;
        bool cancel;  // or let the disk go and expect the whole file
    };
    const Case cases[] = {{"create", true}, {"write", true}, {"flush", true}, {"write", false}, {"rename", true}};
    constexpr std::size_t size = 12 << 20;  // more than is written behind: the transfer pauses
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + (c.cancel ? ", cancelled" : ", let go"));
        MediaServer media;
        Latch latch;
        Harness h;
        OpenAtEnd open_at_end{latch};
        auto disk = std::make_shared<HangingDisk>(c.stage, latch);
        h.downloads->target = disk->maker();
        fs::path destination = h.dir.write("Downloads/clip.mp4", "the old clip");
        h.dialogs.push_save(destination);
        nlohmann::json args{{"url", media.url("/bytes/" + std::to_string(size))}, {"defaultName", "clip.mp4"},
                            {"downloadId", "d1"}};
        auto download = std::async(std::launch::async, [&] { return h.call("download_file", args); });
        ASSERT_TRUE(latch.someone_waits());

        expect_the_proxy_answers(h, media);
        if (c.cancel && std::string_view(c.stage) == "rename") {
            // Too late to give up: the destination may already be the new file, so the answer is
            // the rename's once it returns, never a cancel that did not happen.
            EXPECT_EQ(h.json("cancel_download", {{"downloadId", "d1"}}), nullptr);
            EXPECT_EQ(download.wait_for(300ms), std::future_status::timeout);
            latch.open();
            auto reply = download.get();
            ASSERT_TRUE(reply) << reply.error();
            EXPECT_EQ(read_file(destination), MediaServer::pattern(size));
        } else if (c.cancel) {
            expect_cancel_answers_at_once(h, download, "cancel_download", {{"downloadId", "d1"}}, "Download cancelled.");
            latch.open();
            ASSERT_TRUE(disk->all_closed());
            EXPECT_EQ(read_file(destination), "the old clip");
        } else {
            latch.open();
            auto reply = download.get();
            ASSERT_TRUE(reply) << reply.error();
            EXPECT_EQ(read_file(destination), MediaServer::pattern(size));
        }
        EXPECT_EQ(names_in(destination.parent_path()), std::set<std::string>{"clip.mp4"});
    }
}

}  // namespace
}  // namespace qav::test
