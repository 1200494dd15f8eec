#pragma once
// What a command gives back to the page: a JSON value, raw bytes (an ArrayBuffer in the page) held
// in the heap or, for large ones filled where they are made, in shared memory, the note that the
// bytes already went to the page through its pipe, or a failure text that the page shows unchanged.
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/page_pipe.hpp"
#include "shell/shared_bytes.hpp"

namespace qav::shell {

// Objects keep the order in which their members were set, so replies read as they were written.
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<Json, Bytes, SharedBytes, SentToPage>;
using Reply = std::expected<Payload, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace qav::shell
