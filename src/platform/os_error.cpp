#include "platform/os_error.hpp"

namespace qav::platform {

std::string OsError::text() const {
    if (!code) return message;
    return message + " (os error " + std::to_string(*code) + ")";
}

}  // namespace qav::platform
