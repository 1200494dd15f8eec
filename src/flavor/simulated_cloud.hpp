#pragma once
// Cloud files for the test build on a system that has none: the platform services of the system,
// with chosen files presented as OneDrive placeholders and a OneDrive client that is running or
// not, starts or fails to, and fetches slowly or fails with a cloud error code.
//
// The file named by QAV_TEST_CLOUD is read again whenever it matters, so a test can change it while
// the application runs. One "key=value" a line:
//   onedrive=FOLDER      the OneDrive folder (the "OneDrive" environment variable)
//   running=yes|no       whether the client runs (default no)
//   installed=yes|no     whether its program is found (default yes)
//   start=ok|fail        what starting it does (default ok)
//   start_ms=N           how long it takes to run once started (default 0)
//   online=PATH          a file whose data is only in the cloud until it is fetched (repeatable)
//   fetch_ms=N           how long fetching one file takes, spread over its reads (default 0)
//   fail=CODE:PATH       fetching that file fails with that system error code (repeatable)
#include <memory>

#include "platform/services.hpp"

namespace qav {

std::shared_ptr<platform::Services> make_simulated_cloud(std::shared_ptr<platform::Services> system);

}  // namespace qav
