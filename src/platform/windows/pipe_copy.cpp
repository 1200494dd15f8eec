// The Windows web view has no page-process extension to read a pipe, so nothing asks for a copy.
#include "platform/pipe_copy.hpp"

namespace qav::platform {

std::expected<std::uint64_t, PipeCopyFailure> copy_to_pipe(int, int, const PipeCopy&) {
    return std::unexpected(PipeCopyFailure{PipeCopyFailure::Kind::reader_gone, OsError{std::nullopt, "no pipe"}});
}

}  // namespace qav::platform
