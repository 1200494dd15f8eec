/*
 * Turns a command's JSON argument object into typed values for its handler. required and optional
 * first reject a body that is not an object. They then look the key up and pass the value to a
 * convert specialisation. Its complaint is then wrapped with the key and the command name. Only
 * the types instantiated at the end can be requested.
 */
#include "shell/args.hpp"

#include <limits>

namespace qav::shell {
namespace {

// How serde-style parsers name what they found, so complaints read "invalid type: string \"x\",
// expected a boolean".
std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    // Examples: true gives "boolean `true`", and a string is dumped with its quotes, so x gives
    // "string \"x\"".
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
    }
}

// Example: a 5 where text was wanted gives "invalid type: integer `5`, expected a string".
std::unexpected<std::string> wrong_type(const Json& value, std::string_view expected) {
    return std::unexpected("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

template <class Unsigned>
std::expected<Unsigned, std::string> to_unsigned(const Json& value, std::string_view expected) {
    // Accepts a non-negative integer whether the JSON stored it signed or unsigned.
    if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
        auto n = value.get<std::uint64_t>();
        // Example: 300 asked for as u8 gives "invalid value: integer `300`, expected u8".
        if (n > std::numeric_limits<Unsigned>::max())
            return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(expected));
        return static_cast<Unsigned>(n);
    }
    // A negative integer is a bad value, while 1.5 or "1" is a wrong type and falls through to
    // wrong_type.
    if (value.is_number_integer())
        return std::unexpected("invalid value: integer `" + value.dump() + "`, expected " + std::string(expected));
    return wrong_type(value, expected);
}

}  // namespace

template <>
std::expected<std::string, std::string> convert<std::string>(const Json& value, const ChannelResolver&) {
    if (!value.is_string()) return wrong_type(value, "a string");
    return value.get<std::string>();
}

template <>
std::expected<bool, std::string> convert<bool>(const Json& value, const ChannelResolver&) {
    if (!value.is_boolean()) return wrong_type(value, "a boolean");
    return value.get<bool>();
}

template <>
std::expected<std::uint64_t, std::string> convert<std::uint64_t>(const Json& value, const ChannelResolver&) {
    return to_unsigned<std::uint64_t>(value, "u64");
}

template <>
std::expected<std::uint32_t, std::string> convert<std::uint32_t>(const Json& value, const ChannelResolver&) {
    return to_unsigned<std::uint32_t>(value, "u32");
}

template <>
std::expected<std::vector<std::string>, std::string>
convert<std::vector<std::string>>(const Json& value, const ChannelResolver& channels) {
    if (!value.is_array()) return wrong_type(value, "a sequence");
    std::vector<std::string> out;
    out.reserve(value.size());
    // The first bad element fails the whole list with that element's own complaint, without naming
    // its index.
    for (const auto& item : value) {
        auto text = convert<std::string>(item, channels);
        if (!text) return std::unexpected(text.error());
        out.push_back(std::move(*text));
    }
    return out;
}

template <>
std::expected<Bytes, std::string> convert<Bytes>(const Json& value, const ChannelResolver& channels) {
    if (!value.is_array()) return wrong_type(value, "a sequence");
    Bytes out;
    out.reserve(value.size());
    for (const auto& item : value) {
        // Each element must be an integer from 0 to 255; 256 fails as an invalid value and -1 also
        // fails.
        auto byte = to_unsigned<std::uint8_t>(item, "u8");
        if (!byte) return std::unexpected(byte.error());
        out.push_back(*byte);
    }
    (void)channels;
    return out;
}

template <>
std::expected<ProgressChannel, std::string>
convert<ProgressChannel>(const Json& value, const ChannelResolver& channels) {
    if (!value.is_string()) return wrong_type(value, "a progress channel reference");
    // An empty resolver means this call site offers no channels; otherwise the resolver's own
    // result is returned unchanged.
    if (!channels) return std::unexpected(std::string("progress channels are not available here"));
    return channels(value.get_ref<const std::string&>());
}

Args::Args(std::string command, Json object, ChannelResolver channels, OpenPagePipe page_pipe)
    : command_(std::move(command)),
      object_(std::move(object)),
      channels_(std::move(channels)),
      page_pipe_(std::move(page_pipe)) {}

const Json* Args::find(std::string_view key) const {
    // A non-object has no keys; unreadable reports that case before any lookup is made.
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

// A body that did not parse must not read as an empty object, which would blame the first key.
std::optional<std::string> Args::unreadable() const {
    if (object_.is_object()) return std::nullopt;
    // A discarded value means the body failed to parse, while valid JSON such as [1,2] gets the
    // second reason.
    const char* why = object_.is_discarded() ? "they are not valid JSON text" : "they are not an object of named values";
    return "invalid args for command `" + command_ + "`: the arguments could not be read (" + why + ")";
}

std::unexpected<std::string> Args::invalid(std::string_view key, std::string_view complaint) const {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(complaint));
}

template <class T>
std::expected<std::optional<T>, std::string> Args::optional(std::string_view key) const {
    if (auto why = unreadable()) return std::unexpected(std::move(*why));
    const Json* value = find(key);
    // An explicit null counts as absent here; in required the same null fails conversion, as in
    // "invalid type: null, expected a string".
    if (value == nullptr || value->is_null()) return std::optional<T>{};
    auto converted = convert<T>(*value, channels_);
    if (!converted) return invalid(key, converted.error());
    return std::optional<T>{std::move(*converted)};
}

template <class T>
std::expected<T, std::string> Args::required(std::string_view key) const {
    if (auto why = unreadable()) return std::unexpected(std::move(*why));
    const Json* value = find(key);
    if (value == nullptr)
        return invalid(key, "command " + command_ + " missing required key " + std::string(key));
    auto converted = convert<T>(*value, channels_);
    if (!converted) return invalid(key, converted.error());
    return std::move(*converted);
}

// The templates are defined in this file, so other files can only link against the types
// instantiated here; a new type needs a convert specialisation and a line below.
#define QAV_ARG_TYPE(T)                                                                        \
    template std::expected<std::optional<T>, std::string> Args::optional<T>(std::string_view) const; \
    template std::expected<T, std::string> Args::required<T>(std::string_view) const;
QAV_ARG_TYPE(std::string)
QAV_ARG_TYPE(bool)
QAV_ARG_TYPE(std::uint64_t)
QAV_ARG_TYPE(std::uint32_t)
QAV_ARG_TYPE(std::vector<std::string>)
QAV_ARG_TYPE(Bytes)
QAV_ARG_TYPE(ProgressChannel)
#undef QAV_ARG_TYPE

}  // namespace qav::shell
