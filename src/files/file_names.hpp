#pragma once
// The names the save commands suggest or write, cleaned from what the page gives them. The page
// passes a seed's title or a name of its own; none of it may reach the file system unfiltered.
#include <string>
#include <string_view>

namespace qav::files {

// The first 120 characters, everything but letters, digits, space and "-_.()" replaced by "_";
// "download.zip" when nothing but spaces is left. Otherwise untrimmed. A name over the 255 bytes a
// folder takes loses the end of its stem, at a character's boundary; its extension stays.
std::string download_file_name(std::string_view suggested);

// The first 60 characters of the title, everything but letters, digits, space, "-" and "_"
// replaced by "_", trimmed, "QAV" when empty; then the teaser's own name on the node (the last
// component of its path up to its first ".", cleaned alike) and "-teaser.mp4". With that name in
// it, two seeds with the same title never save over each other's teaser. The title is cut at a
// character's boundary so the whole name fits the 255 bytes a folder takes.
//   ("My clip", "/teasers/s1.mp4") -> "My clip-s1-teaser.mp4"
std::string teaser_file_name(std::string_view title, std::string_view teaser_path);

// Only ASCII letters, ASCII digits and "-_." kept, everything else dropped; may be empty.
std::string text_file_name(std::string_view suggested);

}  // namespace qav::files
