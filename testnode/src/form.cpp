/*
 * Reads a multipart body as the HTTP reader streams it in. Each part header passes through
 * rules.file_limit to decide what the part is. A file part goes through a buffered, hashing Sink
 * into a TempFile under tmp_dir. A text part is kept in memory within text_limit. The two
 * callbacks share the current part's state, each header first closes the previous file, and any
 * error is saved in err and stops the reader by returning false. A TempFile deletes its file when
 * destroyed unless commit moved it.
 */
#include "form.hpp"

#include "crypto.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace qav {

// Runs the destructor to remove the file this object holds, then takes over the other's path and
// clears it, so just one owner removes it.
TempFile& TempFile::operator=(TempFile&& o) noexcept {
  if (this != &o) {
    this->~TempFile();
    path_ = std::move(o.path_);
    o.path_.clear();
  }
  return *this;
}

// Errors go into error_code, so the destructor never throws, even if the file is already gone.
TempFile::~TempFile() {
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove(path_, ec);
  }
}

// A plain rename with no copy, so a dest on another filesystem fails. On failure path_ is kept and
// the file is still removed later.
bool TempFile::commit(const fs::path& dest) {
  std::error_code ec;
  fs::rename(path_, dest, ec);
  if (ec) return false;
  path_.clear();
  return true;
}

namespace {

// 16 MiB.
constexpr uint64_t kOtherPartsSlack = 16u << 20;

// Collects writes into a 1 MiB buffer so the disk sees large writes, while
// cpp-httplib hands over the body a few KiB at a time.
class Sink {
 public:
  // Creates or truncates the file with owner-only mode 0600. If open fails, fd_ stays -1 and ok()
  // is false.
  explicit Sink(const fs::path& p) : fd_(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
    buf_.reserve(kBuf);
  }
  ~Sink() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0 && !failed_; }
  // Hash and size cover every byte passed in. If the new bytes would overflow 1 MiB, the buffer is
  // flushed first. A chunk of 1 MiB or more skips the buffer. For example, 1,048,000 buffered plus
  // 4,096 new flushes, then buffers the 4,096.
  bool write(const char* p, size_t n) {
    sha_.update(p, n);
    size_ += n;
    if (buf_.size() + n > kBuf && !flush()) return false;
    if (n >= kBuf) return put(p, n);
    buf_.insert(buf_.end(), p, p + n);
    return true;
  }
  // std::exchange sets fd_ to -1 so the destructor does not close it a second time.
  bool finish() { return flush() && ::close(std::exchange(fd_, -1)) == 0; }
  uint64_t size() const { return size_; }
  std::string digest() { return sha_.hex_digest(); }

 private:
  static constexpr size_t kBuf = 1 << 20;
  bool flush() {
    bool r = put(buf_.data(), buf_.size());
    buf_.clear();
    return r;
  }
  // Loops over partial writes and retries EINTR. A zero return or any other error marks the sink
  // failed, which ok() then reports.
  bool put(const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return !(failed_ = true);
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  int fd_;
  bool failed_ = false;
  std::vector<char> buf_;
  Sha256 sha_;
  uint64_t size_ = 0;
};

}  // namespace

std::expected<Form, Error> read_form(Ctx& c, const httplib::ContentReader& reader, const FormRules& rules) {
  // The type must start with multipart/form-data, since find must return 0.
  if (c.req.get_header_value("Content-Type").find("multipart/form-data") != 0)
    return invalid("file", "expected a multipart/form-data body");
  uint64_t declared = c.req.get_header_value<uint64_t>("Content-Length");
  Form form;
  std::optional<Error> err;
  std::string part, filename, content_type;
  std::optional<uint64_t> limit;
  std::unique_ptr<Sink> sink;
  FilePart* current = nullptr;
  size_t parts = 0;

  // Does nothing when no file is open. Size and digest are recorded even when finishing failed,
  // and the failure is saved as a 500.
  auto close_file = [&]() -> bool {
    if (!sink) return true;
    bool ok = sink->finish();
    current->size = sink->size();
    current->sha256 = sink->digest();
    sink.reset();
    if (!ok) err = Error{500, "The node could not store the file."};
    return ok;
  };
  auto on_header = [&](const httplib::MultipartFormData& h) -> bool {
    if (!close_file()) return false;
    // Each branch sets err and returns false through the comma operator, which makes the reader
    // stop.
    if (++parts > rules.max_parts) return (err = invalid(h.name, "too many parts").error(), false);
    part = h.name;
    filename = h.filename;
    content_type = h.content_type;
    // Without a file_limit function every part is treated as text.
    limit = rules.file_limit ? rules.file_limit(part, filename) : std::nullopt;
    if (!limit) return true;
    // A declared length far beyond the limit is refused before the bytes come;
    // the slack covers the other parts (a thumbnail, the text fields).
    if (declared > *limit + kOtherPartsSlack) return (err = Error{413, rules.too_big(part, filename)}, false);
    FilePart fp{TempFile(c.node.tmp_dir / ("up-" + random_hex(12))), filename, content_type, "", 0};
    // If two file parts share a name, the later one replaces the earlier, and the replaced
    // TempFile removes its file.
    current = &(form.files[part] = std::move(fp));
    sink = std::make_unique<Sink>(current->file.path());
    if (!sink->ok()) return (err = Error{500, "The node could not store the file."}, false);
    return true;
  };
  auto on_data = [&](const char* data, size_t n) -> bool {
    if (sink) {
      // The limit is checked before writing, so a file of exactly the limit passes.
      if (sink->size() + n > *limit) return (err = Error{413, rules.too_big(part, filename)}, false);
      if (!sink->write(data, n)) return (err = Error{500, "The node could not store the file."}, false);
      return true;
    }
    // Text parts with the same name add to one string, so text_limit applies to their combined
    // length.
    std::string& t = form.text[part];
    if (t.size() + n > rules.text_limit) return (err = invalid(part, "is too long").error(), false);
    t.append(data, n);
    return true;
  };
  // The last file is closed only after a full read. On failure the sink is dropped, and the
  // returned error releases the form and its temp files. A saved err takes priority over the
  // generic read error.
  bool ok = reader(on_header, on_data);
  if (ok) close_file();
  sink.reset();
  if (err) return std::unexpected(*err);
  if (!ok) return invalid("file", "the multipart body could not be read");
  return form;
}

}  // namespace qav
