/*
 * Gives the file-command tests a real temporary folder, a fake platform, scripted dialogs, a
 * progress recorder and a harness that runs commands. FakePlatform passes most calls to the real
 * system services but answers from its own settings where a test sets them, and wraps each opened
 * file in WatchedFile, which counts the bytes read, can fail reads and runs a hook right after the
 * size is asked. Harness finds commands in the real command table, sends their progress to its
 * sink, and blocks until each command ends, running it on the calling thread or on its runtime.
 * The proxy helpers drive an HttpTransfer through its head and its parts and turn the outcome into
 * text.
 */
#include "files/support.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "lib/commands.hpp"
#include "platform/text.hpp"
#include "shell/args.hpp"

namespace qav::test {

TempDir::TempDir() {
    std::random_device random;
    // Two draws from random_device are joined into the folder's name under the system's temporary
    // folder.
    path_ = fs::temp_directory_path() / ("qav-files-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path TempDir::write(std::string_view name, std::string_view contents) const {
    // Names may hold subfolders such as "Videos/QAV/x.mp4", so the parents are made first.
    fs::path file = path_ / platform::text_path(name);
    fs::create_directories(file.parent_path());
    // Binary mode writes the bytes exactly as given.
    std::ofstream(file, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return file;
}

// The file is created empty and then extended to size; the added part reads as zeros.
fs::path TempDir::sparse(std::string_view name, std::uint64_t size) const {
    fs::path file = write(name, "");
    fs::resize_file(file, size);
    return file;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    // A missing folder gives an empty set instead of throwing, for tests that check nothing was
    // created.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(platform::path_text(entry.path().filename()));
    return names;
}

std::string missing_file_text(const fs::path& path) {
    auto opened = platform::system_services()->open_read(path);
    // Gives the system's error text for a path that cannot be opened; if it opens, a marker naming
    // the path is returned so the comparison fails visibly.
    return opened ? "(" + platform::path_text(path) + " exists)" : opened.error().text();
}

namespace {

// A real open file whose reads the fake platform can fail or count.
class WatchedFile : public platform::ReadFile {
public:
    WatchedFile(std::unique_ptr<platform::ReadFile> inner, FakePlatform& owner, fs::path path)
        : inner_(std::move(inner)), owner_(owner), path_(std::move(path)) {}

    // before_read runs first, then an injected read_error; only successful reads add to
    // bytes_read.
    std::expected<std::size_t, platform::OsError> read(std::span<std::uint8_t> into) override {
        if (owner_.before_read) owner_.before_read();
        if (owner_.read_error) return std::unexpected(*owner_.read_error);
        auto n = inner_->read(into);
        if (n) owner_.bytes_read += *n;
        return n;
    }
    // Unlike read, this runs no before_read hook.
    std::expected<std::size_t, platform::OsError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (owner_.read_error) return std::unexpected(*owner_.read_error);
        auto n = inner_->read_at(offset, into);
        if (n) owner_.bytes_read += *n;
        return n;
    }
    std::expected<std::uint64_t, platform::OsError> size() override {
        auto size = inner_->size();
        // The hook runs after the real size is taken, so the size returned predates the change;
        // that is how tests grow or shrink a file between the size check and the read.
        if (owner_.after_size) owner_.after_size(path_);
        return size;
    }

private:
    std::unique_ptr<platform::ReadFile> inner_;
    FakePlatform& owner_;
    fs::path path_;
};

}  // namespace

FakePlatform::FakePlatform() : real_(platform::system_services()) {}

std::expected<platform::FileMeta, platform::OsError> FakePlatform::metadata(const fs::path& path) {
    auto meta = real_->metadata(path);
    if (meta) {
        auto it = attributes.find(path);
        // Extra attributes are added to the real ones, and only for a path with an exact entry in
        // the map.
        if (it != attributes.end()) meta->attributes |= it->second;
    }
    return meta;
}

std::expected<std::unique_ptr<platform::ReadFile>, platform::OsError> FakePlatform::open_read(const fs::path& path) {
    // An injected open_error fails every open before the disk is touched.
    if (open_error) return std::unexpected(*open_error);
    auto file = real_->open_read(path);
    if (!file) return std::unexpected(file.error());
    // The wrapper keeps a reference to this platform, so the file must not outlive it.
    return std::make_unique<WatchedFile>(std::move(*file), *this, path);
}

std::expected<std::vector<fs::path>, platform::OsError> FakePlatform::list_folder(const fs::path& folder) {
    return real_->list_folder(folder);
}

// Only the test's map is consulted, never the real environment.
std::optional<std::string> FakePlatform::env(std::string_view name) {
    auto it = environment.find(std::string(name));
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

std::expected<std::string, platform::OsError> FakePlatform::process_list() {
    // Every query is counted, failed ones too; with no process list set it fails with ENOENT.
    ++process_queries;
    if (!processes) return std::unexpected(platform::os_error(ENOENT));
    return *processes;
}

std::expected<void, platform::OsError> FakePlatform::start_detached(const fs::path& program) {
    if (start_error) return std::unexpected(*start_error);
    // Records the program instead of starting anything.
    started.push_back(program);
    return {};
}

std::optional<fs::path> FakePlatform::known_folder(platform::KnownFolder folder) {
    auto chosen = folders.find(folder);
    // An entry holding nullopt reports no folder rather than falling back to the real one.
    if (chosen != folders.end()) return chosen->second;
    return real_->known_folder(folder);
}

void FakePlatform::show_in_folder(const fs::path& file) {
    std::lock_guard lock(shown_mutex_);
    shown_.push_back(file);
}

std::vector<fs::path> FakePlatform::shown() const {
    std::lock_guard lock(shown_mutex_);
    return shown_;
}

// Records the request and answers with the next queued answer; an empty queue answers with no
// result, as a cancelled dialog would.
void ScriptedDialogs::open(shell::OpenDialog request, shell::Done<shell::OpenResult> done) {
    asked.push_back(std::move(request));
    if (answers.empty()) return done(std::nullopt);
    shell::OpenResult answer(std::move(answers.front()));
    answers.pop_front();
    done(std::move(answer));
}

void ScriptedDialogs::push_save(const fs::path& chosen) {
    std::lock_guard lock(save_mutex_);
    save_answers_.push_back(chosen);
}

std::vector<shell::SaveDialog> ScriptedDialogs::saves_asked() const {
    std::lock_guard lock(save_mutex_);
    return saves_asked_;
}

// The request is recorded and the answer taken under the lock, and done runs only after it is
// released, so the callback never runs with the lock held.
void ScriptedDialogs::save(shell::SaveDialog request, shell::Done<shell::SaveResult> done) {
    std::optional<fs::path> chosen;
    {
        std::lock_guard lock(save_mutex_);
        saves_asked_.push_back(std::move(request));
        if (!save_answers_.empty()) {
            chosen = std::move(save_answers_.front());
            save_answers_.pop_front();
        }
    }
    done(std::move(chosen));
}

void RecordingSink::deliver(std::uint32_t, std::uint64_t, std::string json) {
    // Stored under the lock, but on_message runs outside it, so a callback that leads to another
    // delivery does not wait on the same lock.
    auto message = nlohmann::json::parse(json);
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }
    if (on_message) on_message(message);
}

void RecordingSink::end(std::uint32_t, std::uint64_t) {}

std::vector<nlohmann::json> RecordingSink::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::shared_ptr<plugins::HttpTransfer> proxy_get(shell::NetworkLoop& net, const std::string& url) {
    auto transfer = std::make_shared<plugins::HttpTransfer>(plugins::HttpRequestSpec{"GET", url, {}, {}, false});
    transfer->start(net);
    return transfer;
}

std::future<plugins::HeadOutcome> head_of(plugins::HttpTransfer& transfer) {
    auto head = std::make_shared<std::promise<plugins::HeadOutcome>>();
    // The promise is shared with the callback, which may run after this function has returned.
    transfer.when_head([head](plugins::HeadOutcome h) { head->set_value(std::move(h)); });
    return head->get_future();
}

std::string body_of(plugins::HttpTransfer& transfer) {
    std::string seen;
    for (;;) {
        std::promise<plugins::PartOutcome> part;
        // One promise per part; the loop waits on its future before the promise goes out of scope,
        // so capturing it by reference holds.
        transfer.when_part([&](plugins::PartOutcome p) { part.set_value(std::move(p)); });
        auto p = part.get_future().get();
        // A failed part ends the text with "!" and its error; an empty part marks the end of the
        // body.
        if (!p) return seen + "!" + p.error();
        if (p->empty()) return seen;
        seen.append(p->begin(), p->end());
    }
}

std::string through_proxy(shell::NetworkLoop& net, const std::string& url) {
    auto transfer = proxy_get(net, url);
    auto head = head_of(*transfer).get();
    if (!head) return "no head: " + head.error();
    // The result reads as the status, a space and the body, as "200 hello".
    return std::to_string(head->status) + " " + body_of(*transfer);
}

// Both constructors register the same picked and downloads state, so commands find them through
// the context.
Harness::Harness() {
    state_.manage(picked);
    state_.manage(downloads);
}

Harness::Harness(std::shared_ptr<platform::Services> services)
    : picked(std::make_shared<files::Picked>(std::move(services))) {
    state_.manage(picked);
    state_.manage(downloads);
}

Harness::~Harness() = default;

shell::Reply Harness::call(const std::string& command, nlohmann::json args) {
    // Built once and shared by every harness in the process.
    static const shell::CommandTable table = command_table();
    const shell::Command* found = table.find(command);
    if (!found) return shell::fail("Command " + command + " not found");
    // Every channel name is accepted and mapped to channel 1 on this harness's sink.
    auto channels = [sink = sink](std::string_view) -> std::expected<shell::ProgressChannel, std::string> {
        return shell::ProgressChannel(1, sink);
    };
    shell::Args parsed(command, std::move(args), channels);
    // Main-thread commands run here; any other is spawned on the runtime and waited on through a
    // future, so call always blocks until the command ends.
    if (found->runs_on == shell::RunsOn::main_thread) return found->main(parsed, context_);
    return asio::co_spawn(runtime_.executor(), found->task(std::move(parsed), context_), asio::use_future).get();
}

nlohmann::json Harness::json(const std::string& command, nlohmann::json args) {
    // An error or a byte reply records a test failure and returns null.
    auto reply = call(command, std::move(args));
    if (!reply) {
        ADD_FAILURE() << command << " failed: " << reply.error();
        return nullptr;
    }
    if (!std::holds_alternative<shell::Json>(*reply)) {
        ADD_FAILURE() << command << " replied with bytes";
        return nullptr;
    }
    return std::get<shell::Json>(*reply);
}

std::string Harness::failure(const std::string& command, nlohmann::json args) {
    // A success records a test failure and returns an empty string.
    auto reply = call(command, std::move(args));
    if (reply) {
        ADD_FAILURE() << command << " succeeded";
        return {};
    }
    return reply.error();
}

std::string Harness::pick(const fs::path& path) {
    // Registers the path directly, without a dialog; on failure the id is empty and a test failure
    // is recorded.
    auto file = files::register_picked(*picked, path);
    if (!file) {
        ADD_FAILURE() << "could not pick " << path << ": " << file.error();
        return {};
    }
    return file->id;
}

}  // namespace qav::test
