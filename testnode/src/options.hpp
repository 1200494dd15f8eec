#pragma once

#include "node.hpp"

#include <expected>
#include <string>
#include <vector>

namespace qav {

// Parses the command line; the error text is meant for the user.
std::expected<Options, std::string> parse_options(const std::vector<std::string>& args);
std::string usage();
fs::path default_data_dir();

}  // namespace qav
