#pragma once
// What the file-service tests share: temporary files, a platform whose cloud, environment and
// process answers the test chooses, a scripted dialog service, and a way to call a command by
// name exactly as the bridge would.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/download_state.hpp"
#include "files/picked.hpp"
#include "plugins/http_transfer.hpp"
#include "shell/channel.hpp"
#include "shell/command.hpp"
#include "shell/dialogs.hpp"
#include "shell/grant.hpp"
#include "shell/runtime.hpp"
#include "shell/state.hpp"

namespace qav::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& path() const { return path_; }
    // Names are UTF-8 ("a/b.txt"), whatever the system's own encoding of file names.
    fs::path write(std::string_view name, std::string_view contents) const;
    // A sparse file of the given size: no disk space, reads as zeros.
    fs::path sparse(std::string_view name, std::uint64_t size) const;

private:
    fs::path path_;
};

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const fs::path& path);

// The names of what a folder holds, as UTF-8; empty when the folder does not exist.
std::set<std::string> names_in(const fs::path& folder);

// The system's own text for opening a path that names nothing, as the file commands pass it on
// ("No such file or directory (os error 2)" on Linux).
std::string missing_file_text(const fs::path& path);

// The real services, with whatever the test sets on top.
class FakePlatform : public platform::Services {
public:
    FakePlatform();

    std::map<fs::path, std::uint32_t> attributes;      // extra attribute bits per path
    std::map<std::string, std::string> environment;    // nothing else is set
    std::optional<std::string> processes = "";         // nullopt: the query cannot run
    std::optional<platform::OsError> start_error;
    std::vector<fs::path> started;
    std::optional<platform::OsError> open_error;       // every open fails so
    std::optional<platform::OsError> read_error;       // every read of an opened file fails so
    std::function<void(const fs::path&)> after_size;   // runs when an opened file's size is taken
    std::function<void()> before_read;                 // runs before every read of an opened file
    int process_queries = 0;
    std::atomic<std::uint64_t> bytes_read{0};
    // Known folders the test chose (nullopt: the system has none); the others are the real ones.
    std::map<platform::KnownFolder, std::optional<fs::path>> folders;
    // The files shown in the file manager, in order.
    std::vector<fs::path> shown() const;

    std::expected<platform::FileMeta, platform::OsError> metadata(const fs::path& path) override;
    std::expected<std::unique_ptr<platform::ReadFile>, platform::OsError> open_read(const fs::path& path) override;
    std::expected<std::vector<fs::path>, platform::OsError> list_folder(const fs::path& folder) override;
    std::optional<std::string> env(std::string_view name) override;
    std::expected<std::string, platform::OsError> process_list() override;
    std::expected<void, platform::OsError> start_detached(const fs::path& program) override;
    std::optional<fs::path> known_folder(platform::KnownFolder folder) override;
    void show_in_folder(const fs::path& file) override;
    platform::PathStyle path_style() const override { return platform::PathStyle::posix; }

private:
    std::shared_ptr<platform::Services> real_;
    mutable std::mutex shown_mutex_;
    std::vector<fs::path> shown_;
};

// Answers dialogs from a script, and remembers what was asked. A save dialog with no answer left
// is cancelled.
class ScriptedDialogs : public shell::DialogService {
public:
    std::deque<std::optional<shell::Paths>> answers;
    std::vector<shell::OpenDialog> asked;
    void push_save(const fs::path& chosen);
    std::vector<shell::SaveDialog> saves_asked() const;

    void open(shell::OpenDialog request, shell::Done<shell::OpenResult> done) override;
    void save(shell::SaveDialog request, shell::Done<shell::SaveResult> done) override;
    void message(std::string, std::string, shell::Done<bool> closed) override { closed(true); }
    void ask(std::string, std::string, shell::Done<bool> done) override { done(false); }

private:
    mutable std::mutex save_mutex_;  // the test reads what was asked while tasks ask
    std::deque<fs::path> save_answers_;
    std::vector<shell::SaveDialog> saves_asked_;
};

// Records what a command sends over its progress channel.
class RecordingSink : public shell::ChannelSink {
public:
    void deliver(std::uint32_t channel, std::uint64_t index, std::string json) override;
    void end(std::uint32_t channel, std::uint64_t index) override;
    std::vector<nlohmann::json> messages() const;
    // Called with each message as it is delivered, e.g. to cancel part-way.
    std::function<void(const nlohmann::json&)> on_message;

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> messages_;
};

// A GET through the page's HTTP proxy, started on net.
std::shared_ptr<plugins::HttpTransfer> proxy_get(shell::NetworkLoop& net, const std::string& url);
std::future<plugins::HeadOutcome> head_of(plugins::HttpTransfer& transfer);
// The rest of the body as the proxy hands it to the page: its parts until its end, or "!" and the
// failure's text.
std::string body_of(plugins::HttpTransfer& transfer);
// The head's status, or its failure; then the body.
std::string through_proxy(shell::NetworkLoop& net, const std::string& url);

// One application's worth of state, with commands called by name through the real table.
class Harness {
public:
    Harness();
    // With these services instead of the fake platform for the picked files.
    explicit Harness(std::shared_ptr<platform::Services> services);
    ~Harness();

    // Runs the command to its end: a main-thread command here, an async one as a task on the
    // harness's runtime while this thread waits for its reply.
    shell::Reply call(const std::string& command, nlohmann::json args);
    // The reply's JSON, failing the test on a failure or a byte reply.
    nlohmann::json json(const std::string& command, nlohmann::json args);
    // The failure text, failing the test on success.
    std::string failure(const std::string& command, nlohmann::json args);
    std::string pick(const fs::path& path);  // registers a path, returns its handle
    shell::NetworkLoop& net() { return runtime_.net(); }  // the loop the commands' transfers run on

    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<files::Picked> picked = std::make_shared<files::Picked>(platform);
    std::shared_ptr<files::Downloads> downloads = std::make_shared<files::Downloads>(platform);
    ScriptedDialogs dialogs;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    TempDir dir;

private:
    shell::StateRegistry state_;
    shell::Runtime runtime_{2, 2};
    shell::Grant grant_;
    shell::Context context_{state_, runtime_, dialogs, grant_};
};

}  // namespace qav::test
