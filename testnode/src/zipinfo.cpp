/*
 * Finds a zip archive's central directory from the end record, which it looks for in at most the
 * last 22 + 65535 bytes, and follows the ZIP64 locator when the classic fields hold their all-ones
 * overflow values. read_zip_info then reads the whole directory into memory in one go, but only
 * after find_directory has checked that it lies inside the file and is at most 256 MiB. It walks
 * the fixed-size headers one by one and counts the entries that are not directories, plus those
 * whose extension is in a fixed list. Any bounds or signature failure gives nullopt, never a
 * partial count.
 */
#include "zipinfo.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qav {

namespace {

// The 22-byte record is followed by a comment of at most 65535 bytes, so the scan covers at most
// 65557 bytes.
constexpr size_t kEocdSize = 22;            // end of central directory record, without comment
constexpr size_t kMaxComment = 0xFFFF;
constexpr size_t kLocatorSize = 20;         // ZIP64 end of central directory locator
constexpr size_t kZip64EocdSize = 56;
constexpr size_t kCentralHeaderSize = 46;   // central directory file header, fixed part
// 256u << 20 is 268435456 bytes, the largest directory read into memory.
constexpr uint64_t kMaxDirectory = 256u << 20;

// Little-endian read of n bytes; for example {0x50, 0x4b} with n = 2 gives 0x4b50.
uint64_t le(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool read_at(std::ifstream& in, uint64_t off, size_t n, std::vector<unsigned char>& out) {
  out.resize(n);
  // Clears the eof and fail flags left by an earlier short read, so that seekg and read work
  // again.
  in.clear();
  in.seekg(static_cast<std::streamoff>(off));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

bool is_program(std::string_view name) {
  static constexpr std::array<std::string_view, 24> exts = {
      "exe", "msi", "bat", "cmd", "com", "scr", "ps1", "vbs", "vbe", "js",  "jse", "wsf",
      "hta", "cpl", "jar", "sh",  "apk", "app", "dll", "dmg", "pkg", "deb", "rpm", "lnk"};
  // Only the text after the last dot counts, lowercased. "a.tar.EXE" gives "exe", which matches;
  // "README" and "file." do not.
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

struct Directory {
  uint64_t entries, size, offset;
};

std::optional<Directory> find_directory(std::ifstream& in, uint64_t file_size) {
  if (file_size < kEocdSize) return std::nullopt;
  size_t tail = static_cast<size_t>(std::min<uint64_t>(file_size, kEocdSize + kMaxComment));
  std::vector<unsigned char> buf;
  if (!read_at(in, file_size - tail, tail, buf)) return std::nullopt;
  // The scan goes backwards from the last offset where a full 22-byte record fits, so the match
  // nearest the end wins.
  for (size_t i = tail - kEocdSize + 1; i-- > 0;) {
    const unsigned char* e = buf.data() + i;
    if (le(e, 4) != 0x06054b50) continue;
    Directory d{le(e + 10, 2), le(e + 12, 4), le(e + 16, 4)};
    uint64_t eocd_at = file_size - tail + i;
    if (d.entries == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF) {
      std::vector<unsigned char> loc, z;
      if (eocd_at < kLocatorSize || !read_at(in, eocd_at - kLocatorSize, kLocatorSize, loc) ||
          le(loc.data(), 4) != 0x07064b50)
        return std::nullopt;
      // The locator must sit directly before the end record; its 8-byte field at offset 8 gives
      // the ZIP64 record's position, and the record must fit in the file.
      uint64_t z_at = le(loc.data() + 8, 8);
      if (z_at > file_size - kZip64EocdSize || !read_at(in, z_at, kZip64EocdSize, z) || le(z.data(), 4) != 0x06064b50)
        return std::nullopt;
      d = Directory{le(z.data() + 32, 8), le(z.data() + 40, 8), le(z.data() + 48, 8)};
    }
    // size is compared with file_size - offset, not offset + size, so the check cannot overflow.
    if (d.offset > file_size || d.size > file_size - d.offset || d.size > kMaxDirectory) return std::nullopt;
    return d;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ZipInfo> read_zip_info(const std::filesystem::path& p) {
  std::error_code ec;
  uint64_t file_size = std::filesystem::file_size(p, ec);
  if (ec) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  auto dir = find_directory(in, file_size);
  if (!dir) return std::nullopt;
  std::vector<unsigned char> cd;
  if (!read_at(in, dir->offset, static_cast<size_t>(dir->size), cd)) return std::nullopt;
  ZipInfo info;
  size_t pos = 0;
  for (uint64_t n = 0; n < dir->entries; ++n) {
    // pos never passes cd.size(), so cd.size() - pos cannot wrap around. A directory holding fewer
    // headers than the record's count gives nullopt.
    if (cd.size() - pos < kCentralHeaderSize || le(&cd[pos], 4) != 0x02014b50) return std::nullopt;
    // The name, extra and comment lengths sit at offsets 28, 30 and 32 of the fixed header.
    size_t name_len = le(&cd[pos + 28], 2), extra = le(&cd[pos + 30], 2), comment = le(&cd[pos + 32], 2);
    size_t total = kCentralHeaderSize + name_len + extra + comment;
    if (cd.size() - pos < total) return std::nullopt;
    std::string_view name(reinterpret_cast<const char*>(&cd[pos + kCentralHeaderSize]), name_len);
    // Names ending in '/' are directories, and empty names are skipped as well.
    if (!name.empty() && name.back() != '/') {
      ++info.files;
      if (is_program(name)) ++info.programs;
    }
    pos += total;
  }
  return info;
}

}  // namespace qav
