#pragma once
// The text of a file error as the user reads it.
#include <string>

#include "platform/os_error.hpp"

namespace qav::files {

// The error's own text, or for the cloud-file error codes the advice on getting OneDrive to
// serve the file, with the error's own text inside it.
std::string file_error_text(const platform::OsError& error);

}  // namespace qav::files
