#include "platform/os_error.hpp"

#include <cstring>

namespace qav::platform {

OsError os_error(int code) {
    char buffer[256];
    // GNU strerror_r returns the message, which may or may not live in the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return OsError{code, message};
}

}  // namespace qav::platform
