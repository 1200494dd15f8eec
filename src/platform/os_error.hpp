#pragma once
// An operating-system error as the user sees it: the system's message for the code, then
// " (os error {code})". Errors that did not come from the system carry no code and show only the
// message.
#include <optional>
#include <string>
#include <system_error>

namespace qav::platform {

struct OsError {
    std::optional<int> code;
    std::string message;

    std::string text() const;
};

// The system's error for one of its own codes: errno on POSIX, e.g. {2, "No such file or
// directory"}; GetLastError's on Windows, e.g. {2, "The system cannot find the file specified."}.
OsError os_error(int code);

// An error from the standard library (std::filesystem), whose codes are the system's own only when
// its category says so; otherwise they are errno values, whatever the system.
OsError os_error(const std::error_code& error);

// What using anything but a regular file gives: reading a pipe could wait for a writer that never
// comes, and a device may never end.
OsError not_a_regular_file();

}  // namespace qav::platform
