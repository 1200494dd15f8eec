#pragma once
// save_teaser: a seed's short teaser clip saved into "QAV" in the user's Videos folder and shown in
// the file manager, ready to attach to a post elsewhere.
#include <expected>
#include <filesystem>
#include <string>

#include "files/download_state.hpp"
#include "shell/runtime.hpp"

namespace qav::files {

struct TeaserRequest {
    std::string base_url;   // the node's address
    std::string path;       // the teaser's path on the node, under "/teasers/"
    std::string file_name;  // the seed's title, or a name standing for it
};

// The saved file's path.
shell::Task<std::expected<std::filesystem::path, std::string>> save_teaser(shell::Runtime& runtime,
                                                                            Downloads& downloads,
                                                                            TeaserRequest request);

inline constexpr std::string_view not_a_teaser = "not a teaser";

}  // namespace qav::files
