#pragma once
// An operating-system error as the user sees it: the system's message for the code, then
// " (os error {code})". Errors that did not come from the system carry no code and show only the
// message.
#include <optional>
#include <string>

namespace qav::platform {

struct OsError {
    std::optional<int> code;
    std::string message;

    std::string text() const;
};

// The system's error for an errno-style code, e.g. {2, "No such file or directory"}.
OsError os_error(int code);

// What using anything but a regular file gives: reading a pipe could wait for a writer that never
// comes, and a device may never end.
OsError not_a_regular_file();

}  // namespace qav::platform
