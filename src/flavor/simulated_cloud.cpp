/*
 * Wraps real platform services so that chosen files behave like OneDrive placeholders, steered by
 * a script file that is read again on each relevant call. Calls to metadata, open_read, env,
 * process_list and start_detached consult read_script, and the other calls go straight to the
 * wrapped services. A placeholder is a path listed under online= that has not yet been read to its
 * end; FetchingFile slows its reads and, at end of file, adds the path to fetched_, after which it
 * is an ordinary file. mutex_ guards fetched_ and started_, which outlive any one script.
 */
#include "flavor/simulated_cloud.hpp"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/cloud.hpp"

namespace qav {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The client's program as the services present it; its folder exists nowhere.
const fs::path fake_local_app_data = "/simulated-cloud/LocalAppData";
constexpr int provider_not_running = 362;  // the system's "cloud file provider is not running"

// Defaults here apply to keys the file omits, and to everything when QAV_TEST_CLOUD is unset.
struct Script {
    std::string onedrive;
    bool running = false;
    bool installed = true;
    bool start_fails = false;
    unsigned start_ms = 0;
    // Stored lexically normalised so that "/a/./b.mp4" and "/a/b.mp4" match the same entry.
    std::set<fs::path> online;
    unsigned fetch_ms = 0;
    std::map<fs::path, int> failures;
};

// Parses only leading decimal digits: "250ms" gives 250, and text not starting with a digit gives
// 0.
unsigned number(std::string_view text) {
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A missing or unreadable file yields the defaults. Lines without '=' and unknown keys are
// skipped, and a repeated single-valued key keeps its last value.
Script read_script() {
    Script script;
    const char* file = std::getenv("QAV_TEST_CLOUD");
    if (file == nullptr) return script;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "onedrive") script.onedrive = value;
        else if (key == "running") script.running = value == "yes";
        else if (key == "installed") script.installed = value != "no";
        else if (key == "start") script.start_fails = value == "fail";
        else if (key == "start_ms") script.start_ms = number(value);
        else if (key == "online") script.online.insert(fs::path(value).lexically_normal());
        else if (key == "fetch_ms") script.fetch_ms = number(value);
        else if (auto colon = value.find(':'); key == "fail" && colon != std::string::npos)
            script.failures[fs::path(value.substr(colon + 1)).lexically_normal()] = static_cast<int>(number(value.substr(0, colon)));
    }
    return script;
}

// Reads a placeholder's data as the client brings it down: slowly, in proportion to what is read.
// Read to its end, the file is local from then on.
class FetchingFile final : public platform::ReadFile {
public:
    FetchingFile(std::unique_ptr<platform::ReadFile> file, std::uint64_t size, unsigned fetch_ms,
                 std::function<void()> complete)
        : file_(std::move(file)), size_(size), fetch_ms_(fetch_ms), complete_(std::move(complete)) {}

    std::expected<std::size_t, platform::OsError> read(std::span<std::uint8_t> into) override {
        auto got = file_->read(into);
        // A zero-byte read is end of file; exchange clears complete_, so fetched runs once even if
        // reading continues past the end.
        if (got && *got == 0 && complete_) std::exchange(complete_, nullptr)();
        // Sleeps fetch_ms scaled by this read's share of the file. With fetch_ms 2000 and size
        // 4000000, a 1000000-byte read sleeps 500 ms, so a full read takes about fetch_ms. A size
        // of 0 skips the sleep, which also avoids dividing by zero.
        if (got && size_ > 0) std::this_thread::sleep_for(std::chrono::microseconds(fetch_ms_ * 1000ull * *got / size_));
        return got;
    }
    // Positional reads are neither delayed nor counted; only read() reaching the end completes the
    // fetch.
    std::expected<std::size_t, platform::OsError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
        return file_->read_at(offset, into);
    }
    std::expected<std::uint64_t, platform::OsError> size() override { return file_->size(); }

private:
    std::unique_ptr<platform::ReadFile> file_;
    std::uint64_t size_;
    unsigned fetch_ms_;
    std::function<void()> complete_;
};

class SimulatedCloud final : public platform::Services {
public:
    explicit SimulatedCloud(std::shared_ptr<platform::Services> system) : system_(std::move(system)) {}

    std::expected<platform::FileMeta, platform::OsError> metadata(const fs::path& path) override {
        // The client program is faked by file name: it is present with size 1 when installed, and
        // otherwise fails with os_error(2).
        if (is_program(path)) {
            if (!read_script().installed) return std::unexpected(platform::os_error(2));
            return platform::FileMeta{.size = 1, .regular = true};
        }
        auto meta = system_->metadata(path);
        // Placeholders gain the recall-on-data-access attribute on top of the real metadata; once
        // fetched, they report only the real attributes.
        if (meta && placeholder(read_script(), path)) meta->attributes |= platform::attribute_recall_on_data_access;
        return meta;
    }

    std::expected<std::unique_ptr<platform::ReadFile>, platform::OsError> open_read(const fs::path& path) override {
        // One script snapshot serves every check in this call, so the checks agree with each
        // other.
        Script script = read_script();
        if (!placeholder(script, path)) return system_->open_read(path);
        // Not running is checked before the scripted failures, so a fail= entry only takes effect
        // once the client runs.
        if (!running(script)) return std::unexpected(platform::OsError{provider_not_running, "The cloud file provider is not running."});
        if (auto failure = script.failures.find(path.lexically_normal()); failure != script.failures.end())
            return std::unexpected(platform::OsError{failure->second, "The cloud operation failed."});
        auto file = system_->open_read(path);
        if (!file) return file;
        auto size = (*file)->size();
        // If size() fails, a size of 0 disables the delay. The callback captures this, so the
        // reader must not outlive this object.
        return std::make_unique<FetchingFile>(std::move(*file), size ? *size : 0, script.fetch_ms,
                                              [this, path] { fetched(path); });
    }

    std::expected<std::vector<fs::path>, platform::OsError> list_folder(const fs::path& folder) override {
        return system_->list_folder(folder);
    }

    // OneDrive comes only from the script. The consumer, commercial and ProgramFiles variables
    // read as unset, LOCALAPPDATA is the fake folder, and every other name goes to the real
    // environment.
    std::optional<std::string> env(std::string_view name) override {
        Script script = read_script();
        if (name == "OneDrive") return script.onedrive.empty() ? std::nullopt : std::optional(script.onedrive);
        if (name == "OneDriveConsumer" || name == "OneDriveCommercial" || name.starts_with("ProgramFiles")) return std::nullopt;
        if (name == "LOCALAPPDATA") return fake_local_app_data.string();
        return system_->env(name);
    }

    std::expected<std::string, platform::OsError> process_list() override {
        if (running(read_script())) return std::string("\"OneDrive.exe\",\"4242\",\"Console\",\"1\",\"52,000 K\"\r\n");
        return std::string("INFO: No tasks are running which match the specified criteria.\r\n");
    }

    // Starting sets the time from which start_ms counts, and a second start restarts that count.
    std::expected<void, platform::OsError> start_detached(const fs::path& program) override {
        if (!is_program(program)) return system_->start_detached(program);
        if (read_script().start_fails) return std::unexpected(platform::OsError{std::nullopt, "The program could not be started."});
        std::lock_guard lock(mutex_);
        started_ = Clock::now();
        return {};
    }

    std::optional<fs::path> known_folder(platform::KnownFolder folder) override { return system_->known_folder(folder); }
    void show_in_folder(const fs::path& file) override { system_->show_in_folder(file); }
    platform::PathStyle path_style() const override { return system_->path_style(); }

private:
    static bool is_program(const fs::path& path) { return path.filename() == "OneDrive.exe"; }

    // Once read to the end, a path stays fetched even if the script lists it again.
    bool placeholder(const Script& script, const fs::path& path) {
        auto normal = path.lexically_normal();
        std::lock_guard lock(mutex_);
        return script.online.contains(normal) && !fetched_.contains(normal);
    }

    void fetched(const fs::path& path) {
        std::lock_guard lock(mutex_);
        fetched_.insert(path.lexically_normal());
    }

    // With start_ms 1500, this is false until 1.5 s after start_detached and then true; with no
    // start at all, it is false unless running=yes.
    bool running(const Script& script) {
        if (script.running) return true;
        std::lock_guard lock(mutex_);
        return started_ && Clock::now() - *started_ >= std::chrono::milliseconds(script.start_ms);
    }

    std::shared_ptr<platform::Services> system_;
    std::mutex mutex_;
    std::set<fs::path> fetched_;
    std::optional<Clock::time_point> started_;
};

}  // namespace

std::shared_ptr<platform::Services> make_simulated_cloud(std::shared_ptr<platform::Services> system) {
    return std::make_shared<SimulatedCloud>(std::move(system));
}

}  // namespace qav
