/*
 * Keeps the files the user picked behind handles. register_picked checks that the path is a
 * regular file, stores its name and path under a new handle "f" plus a counter in the
 * mutex-guarded PickedRegistry, and returns what the page receives: handle, name, size, type,
 * online-only flag and a key hashed from the path. lookup_picked and open_picked later turn a
 * handle back into a path, and into an open file with its size. to_json sends no path.
 */
#include "files/picked.hpp"

#include "files/content_types.hpp"
#include "files/file_errors.hpp"
#include "platform/cloud.hpp"
#include "platform/text.hpp"

#include <cstdio>

namespace qav::files {

shell::Json to_json(const PickedFile& file) {
    return {{"id", file.id}, {"name", file.name}, {"size", file.size}, {"mime", file.mime},
            {"online_only", file.online_only}, {"key", file.key}};
}

std::string picked_key(const std::filesystem::path& path) {
    std::error_code error;
    // When absolute fails, the path as given is hashed instead, so a key is always produced.
    auto absolute = std::filesystem::absolute(path, error);
    // The lossy text, as for names: the library's own UTF-8 conversion throws on Windows for a name
    // holding an unpaired surrogate, which NTFS allows.
    auto text = platform::path_text((error ? path : absolute).lexically_normal());
    // lexically_normal makes "a/./b" and "a/b" hash alike; std::hash need only agree within one
    // run of the program, so keys are only comparable with keys made in the same run.
    auto hash = std::hash<std::string>{}(text);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

void PickedRegistry::insert(std::string handle, PickedEntry entry) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(std::move(handle), std::move(entry));
}

std::optional<PickedEntry> PickedRegistry::find(std::string_view handle) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(handle));
    if (it == entries_.end()) return std::nullopt;
    // The entry is returned as a copy, so it stays valid for the caller even if the handle is
    // erased meanwhile.
    return it->second;
}

void PickedRegistry::erase(std::string_view handle) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::string(handle));
}

Picked::Picked() : Picked(platform::system_services()) {}

Picked::Picked(std::shared_ptr<platform::Services> services) : platform(std::move(services)) {}

std::string picked_name(const std::filesystem::path& path) {
    auto name = path.filename();
    // A path ending in a root, "." or ".." has no usable file name, so it is called "upload.bin".
    if (name.empty() || name == "." || name == "..") return "upload.bin";
    return platform::path_text(name);
}

std::expected<PickedFile, std::string> register_picked(Picked& picked, const std::filesystem::path& path) {
    auto meta = picked.platform->metadata(path);
    if (!meta) return std::unexpected(file_error_text(meta.error()));
    // A pipe would later block whoever reads it, a device never ends: refuse them while the user
    // is still choosing rather than fail some later command.
    if (!meta->regular) return std::unexpected(platform::not_a_regular_file().text());
    std::string name = picked_name(path);
    std::string key = picked_key(path);
    // fetch_add gives each registration its own number even when several run at once on the
    // blocking pool.
    std::string id = "f" + std::to_string(picked.next_handle.fetch_add(1));
    picked.files.insert(id, PickedEntry{name, path});
    // The content type is chosen from the name alone, never from the file's contents.
    std::string mime(content_type_for(name));
    return PickedFile{std::move(id), std::move(name), meta->size, std::move(mime),
                      platform::is_online_only(meta->attributes), std::move(key)};
}

std::expected<PickedEntry, std::string> lookup_picked(const Picked& picked, std::string_view handle) {
    auto entry = picked.files.find(handle);
    if (!entry) return std::unexpected(std::string(no_longer_available));
    return std::move(*entry);
}

std::expected<OpenPicked, std::string> open_picked(Picked& picked, const PickedEntry& entry) {
    auto file = picked.platform->open_read(entry.path);
    if (!file) return std::unexpected(file_error_text(file.error()));
    auto size = (*file)->size();
    if (!size) return std::unexpected(file_error_text(size.error()));  // the handle closes with *file
    return OpenPicked{std::move(*file), *size};
}

}  // namespace qav::files
