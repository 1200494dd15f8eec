/*
 * Produces the refusal message for a file whose size plus the form allowance would go over the
 * node's limit: the video limit for every file, and the lower post limit for files that are not
 * videos.
 */
#include "files/upload_limits.hpp"

#include <cstdio>

namespace qav::files {

std::optional<std::string> size_limit_failure(std::uint64_t size, bool is_video) {
    char gigabytes[32];
    // One decimal of the size in gibibytes, e.g. 6442450944 bytes prints "6.0".
    std::snprintf(gigabytes, sizeof gigabytes, "%.1f", static_cast<double>(size) / static_cast<double>(gib));
    if (size > video_limit - form_allowance)  // size + allowance > limit, without overflow
        return std::string("This file is ") + gigabytes + " GB; videos can be uploaded up to 8 GB.";
    if (size > post_limit - form_allowance && !is_video)
        return std::string("This file is ") + gigabytes + " GB; posts can be up to 5 GB.";
    return std::nullopt;
}

}  // namespace qav::files
