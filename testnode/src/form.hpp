// Reads a multipart/form-data body as it arrives: small text parts into
// memory (bounded), file parts straight into temporary files.
#pragma once

#include "router.hpp"

#include <functional>
#include <map>

namespace qav {

// A file on disk that is removed unless someone took it over.
class TempFile {
 public:
  TempFile() = default;
  explicit TempFile(fs::path p) : path_(std::move(p)) {}
  TempFile(TempFile&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  TempFile& operator=(TempFile&& o) noexcept;
  ~TempFile();
  const fs::path& path() const { return path_; }
  // Moves the file to `dest`; afterwards nothing is removed.
  bool commit(const fs::path& dest);

 private:
  fs::path path_;
};

struct FilePart {
  TempFile file;
  std::string filename, content_type, sha256;
  uint64_t size = 0;
};

struct Form {
  std::map<std::string, std::string> text;
  std::map<std::string, FilePart> files;
  std::optional<std::string> get(const std::string& k) const {
    auto it = text.find(k);
    return it == text.end() ? std::nullopt : std::optional(it->second);
  }
};

struct FormRules {
  // Which parts are files, and each one's byte limit given its file name.
  std::function<std::optional<uint64_t>(const std::string& part, const std::string& filename)> file_limit;
  // Answer when a file is over its limit (413 with this detail).
  std::function<std::string(const std::string& part, const std::string& filename)> too_big;
  size_t text_limit = 64 * 1024;  // bytes per text part
  size_t max_parts = 16;
};

std::expected<Form, Error> read_form(Ctx& c, const httplib::ContentReader& reader, const FormRules& rules);

}  // namespace qav
