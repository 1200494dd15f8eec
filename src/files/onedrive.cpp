/*
 * Answers OneDrive questions through the platform Services. under_onedrive compares a path against
 * the folders named by three environment variables. onedrive_running searches the process list for
 * the client's program name. onedrive_missing combines both with the online-only attribute over a
 * list of picked handles. start_onedrive looks for the client's program below three install
 * locations and launches the first one that exists as a regular file.
 */
#include "files/onedrive.hpp"

#include <array>
#include <initializer_list>
#include <utility>

#include "platform/cloud.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace qav::files {
namespace {

constexpr std::array<std::string_view, 3> onedrive_folder_variables = {"OneDrive", "OneDriveConsumer",
                                                                       "OneDriveCommercial"};

// An install location: the environment variable that gives its base folder, and the path
// components appended below it.
struct Candidate {
    std::string_view variable;
    std::initializer_list<std::string_view> below;
};

// Where the client's program may be installed, in the order they are tried.
const std::array<Candidate, 3>& onedrive_candidates() {
    static const std::array<Candidate, 3> candidates = {{
        {"LOCALAPPDATA", {"Microsoft", "OneDrive", "OneDrive.exe"}},
        {"ProgramFiles", {"Microsoft OneDrive", "OneDrive.exe"}},
        {"ProgramFiles(x86)", {"Microsoft OneDrive", "OneDrive.exe"}},
    }};
    return candidates;
}

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool onedrive_running(platform::Services& services) {
    auto listing = services.process_list();
    // A failed listing counts as running, so the user is never told to start a client on a guess.
    if (!listing) return true;
    // The listing is lowered first, so "OneDrive.EXE" anywhere in it also matches.
    return ascii_lower(platform::lossy_utf8(*listing)).find("onedrive.exe") != std::string::npos;
}

bool under_onedrive(platform::Services& services, const std::filesystem::path& path) {
    std::string text = platform::path_text(path);
    for (auto variable : onedrive_folder_variables) {
        auto folder = services.env(variable);
        // An unset or empty variable names no folder and is skipped.
        if (!folder || folder->empty()) continue;
        if (platform::starts_with_folder(text, *folder, services.path_style())) return true;
    }
    return false;
}

bool onedrive_missing(Picked& picked, const std::vector<std::string>& ids) {
    auto& services = *picked.platform;
    for (const auto& id : ids) {
        auto entry = lookup_picked(picked, id);
        if (!entry || !under_onedrive(services, entry->path)) continue;
        auto meta = services.metadata(entry->path);
        // The first online-only file found in a OneDrive folder decides the answer; later handles
        // are not examined.
        if (meta && platform::is_online_only(meta->attributes)) return !onedrive_running(services);
    }
    return false;
}

std::expected<void, std::string> start_onedrive(platform::Services& services) {
    for (const auto& candidate : onedrive_candidates()) {
        auto base = services.env(candidate.variable);
        // A missing variable moves on to the next location, and so does a program path that is
        // absent or not a regular file.
        if (!base) continue;
        auto program = platform::text_path(*base);  // UTF-8, not the code page
        for (auto part : candidate.below) program /= part;
        auto meta = services.metadata(program);
        if (!meta || !meta->regular) continue;
        auto started = services.start_detached(program);
        // Once a program is found, a failure to start it ends the search without trying the
        // remaining locations.
        if (!started) return std::unexpected("Couldn't start OneDrive: " + started.error().text());
        return {};
    }
    return std::unexpected(std::string(onedrive_not_installed));
}

}  // namespace qav::files
