/*
 * Classifies an upload by its file name. extension() pulls out a lower-case, letters-and-digits
 * extension, and kind_of() looks it up in a fixed table of kinds. limit_for() and too_big_text()
 * then turn the resulting kind into a size cap and the message that goes with it. A zip gets its
 * own kind and MIME type, and a table match uses the kind name itself as content_type. Anything
 * else becomes "other", with a MIME type from mime_for_ext(), which falls back to
 * application/octet-stream.
 */
#include "kinds.hpp"

#include "images.hpp"

#include <algorithm>
#include <array>

namespace qav {

namespace {

// One kind and its extensions. Unused slots of the 11-entry array are empty views, and they never
// match because kind_of skips an empty extension.
struct KindExts {
  const char* kind;
  std::array<std::string_view, 11> exts;
};

constexpr KindExts kTable[] = {
    {"3d", {"glb", "gltf", "fbx", "obj", "usdz", "stl", "3ds"}},
    {"image", {"jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "tga"}},
    {"video", {"mp4", "mov", "avi", "webm", "mkv", "wmv", "flv"}},
    {"audio", {"mp3", "wav", "ogg", "oga", "opus", "flac", "aac", "m4a", "aif", "aiff", "wma"}},
    {"text", {"txt", "md"}},
};

std::string extension(std::string_view name) {
  auto dot = name.rfind('.');
  // Rejects a name with no dot, a trailing dot, or an extension longer than 10 characters. For
  // "a.mp4", dot is 1 and size - dot is 4, so it passes; an 11-character extension gives 12.
  if (dot == std::string_view::npos || dot + 1 == name.size() || name.size() - dot > 11) return "";
  std::string ext;
  for (char c : name.substr(dot + 1)) {
    // One character that is not a letter or digit discards the whole extension: "x.tar-gz" yields
    // an empty one and falls through to "other".
    if (!std::isalnum(static_cast<unsigned char>(c))) return "";
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return ext;
}

}  // namespace

Kind kind_of(std::string_view filename) {
  std::string ext = extension(filename);
  if (ext == "zip") return {"zip", "application/zip", ext};
  for (const auto& k : kTable)
    if (!ext.empty() && std::find(k.exts.begin(), k.exts.end(), ext) != k.exts.end()) return {k.kind, k.kind, ext};
  // Unlisted or empty extensions land here: "pdf" becomes "other" with application/pdf, and an
  // empty one "other" with application/octet-stream.
  return {"other", mime_for_ext(ext), ext};
}

// Videos may be 8 GiB, zips 4000 MiB, and every other kind 5 GiB; too_big_text below words these
// caps for the user.
uint64_t limit_for(const Kind& k) {
  if (k.kind == "video") return 8 * kGiB;
  if (k.kind == "zip") return 4000 * kMiB;
  return 5 * kGiB;
}

std::string too_big_text(const Kind& k) {
  if (k.kind == "video") return "This file is too big: videos can be up to 8 GB.";
  if (k.kind == "zip") return "This file is too big: zip downloads can be up to 4000 MB.";
  return "This file is too big: posts can be up to 5 GB.";
}

std::string mime_for_ext(std::string_view ext) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"mp4", "video/mp4"},        {"m4v", "video/mp4"},         {"mov", "video/quicktime"},
      {"webm", "video/webm"},      {"mkv", "video/x-matroska"},  {"avi", "video/x-msvideo"},
      {"wmv", "video/x-ms-wmv"},   {"flv", "video/x-flv"},       {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},      {"png", "image/png"},         {"gif", "image/gif"},
      {"webp", "image/webp"},      {"bmp", "image/bmp"},         {"tiff", "image/tiff"},
      {"tga", "image/x-tga"},      {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},        {"oga", "audio/ogg"},         {"opus", "audio/opus"},
      {"flac", "audio/flac"},      {"aac", "audio/aac"},         {"m4a", "audio/mp4"},
      {"aif", "audio/aiff"},       {"aiff", "audio/aiff"},       {"wma", "audio/x-ms-wma"},
      {"glb", "model/gltf-binary"}, {"gltf", "model/gltf+json"}, {"obj", "model/obj"},
      {"stl", "model/stl"},        {"usdz", "model/vnd.usdz+zip"}, {"fbx", "application/octet-stream"},
      {"3ds", "application/x-3ds"}, {"txt", "text/plain; charset=utf-8"}, {"md", "text/markdown; charset=utf-8"},
      {"zip", "application/zip"},  {"pdf", "application/pdf"},
  };
  // A linear search with an exact, case-sensitive match, so "JPG" would fall to octet-stream;
  // kind_of passes an already lower-cased extension.
  for (const auto& [e, t] : types)
    if (e == ext) return std::string(t);
  return "application/octet-stream";
}

}  // namespace qav
