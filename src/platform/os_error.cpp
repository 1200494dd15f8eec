/*
 * Builds the text users see for an error and turns standard-library error codes into OsError
 * values.
 */
#include "platform/os_error.hpp"

namespace qav::platform {

std::string OsError::text() const {
    if (!code) return message;
    return message + " (os error " + std::to_string(*code) + ")";
}

OsError os_error(const std::error_code& error) {
    // System-category codes get the platform's own message; other categories keep the library's
    // message.
    if (error.category() == std::system_category()) return os_error(error.value());
    return OsError{error.value(), error.message()};
}

OsError not_a_regular_file() {
    return OsError{std::nullopt, "this is not an ordinary file (it may be a folder, a device or a pipe), so it can't be used here"};
}

}  // namespace qav::platform
