// What kind of seed a file makes, by its file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qav {

struct Kind {
  std::string kind;          // video, image, audio, 3d, text, zip, other
  std::string content_type;  // what the Seed record says
  std::string ext;           // lower-case extension, letters and digits only; may be empty
};

Kind kind_of(std::string_view filename);
uint64_t limit_for(const Kind& k);
std::string too_big_text(const Kind& k);

inline constexpr uint64_t kGiB = 1ull << 30;
inline constexpr uint64_t kMiB = 1ull << 20;

}  // namespace qav
