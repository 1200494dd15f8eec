/*
 * Maps a file name to a content type by looking up its lower-cased extension in a fixed table,
 * falling back to octet-stream. It also decides whether a name or path is a video by its
 * extension. Lower-casing touches only ASCII letters, so any other bytes must match exactly.
 */
#include "files/content_types.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace qav::files {
namespace {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

constexpr std::pair<std::string_view, std::string_view> content_types[] = {
    {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},          {"png", "image/png"},
    {"gif", "image/gif"},        {"bmp", "image/bmp"},            {"webp", "image/webp"},
    {"mp4", "video/mp4"},        {"m4v", "video/mp4"},            {"mov", "video/quicktime"},
    {"mkv", "video/x-matroska"}, {"webm", "video/webm"},          {"avi", "video/x-msvideo"},
    {"wmv", "video/x-ms-wmv"},   {"flv", "video/x-flv"},          {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},        {"ogg", "audio/ogg"},            {"oga", "audio/ogg"},
    {"opus", "audio/opus"},      {"flac", "audio/flac"},          {"m4a", "audio/mp4"},
    {"aac", "audio/mp4"},        {"glb", "model/gltf-binary"},    {"gltf", "model/gltf+json"},
    {"txt", "text/plain"},       {"md", "text/plain"},            {"json", "application/json"},
    {"zip", "application/zip"},
};

}  // namespace

std::string_view content_type_for(std::string_view name) {
    auto dot = name.rfind('.');
    // For "Clip.MP4" the key is "mp4", giving video/mp4. For "README" the whole name "readme" is
    // the key. "a." gives an empty key and so octet-stream.
    std::string key = ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
    for (const auto& [extension, type] : content_types)
        if (extension == key) return type;
    return "application/octet-stream";
}

bool is_video_name(std::string_view name) {
    if (name == "..") return false;
    auto dot = name.rfind('.');
    // A name whose only dot comes first has no extension, so ".mp4" is not a video while "x.MP4"
    // is.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view extension = name.substr(dot + 1);
    if (!platform::is_valid_utf8(extension)) return false;
    std::string key = ascii_lower(extension);
    return std::ranges::find(video_extensions, key) != video_extensions.end();
}

bool is_video_path(const std::filesystem::path& path) {
    auto name = path.filename();
    // A path ending in a separator has an empty filename and so no name to test.
    if (name.empty()) return false;
    // Invalid bytes become U+FFFD, which no video extension contains.
    return is_video_name(platform::path_text(name));
}

}  // namespace qav::files
