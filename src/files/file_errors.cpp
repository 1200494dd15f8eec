#include "files/file_errors.hpp"

#include "platform/cloud.hpp"

namespace qav::files {

std::string file_error_text(const platform::OsError& error) {
    if (!error.code || !platform::is_cloud_file_error(*error.code)) return error.text();
    // The wide gaps are part of the message as the page has always shown it.
    return "OneDrive (or your cloud storage app) couldn't download this file: " + error.text() +
           ". Check that OneDrive is running and              signed in, then try again. To avoid this, "
           "right-click the folder in File Explorer and choose              \"Always keep on this device\" "
           "before posting.";
}

}  // namespace qav::files
