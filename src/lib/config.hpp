#pragma once
#include <memory>

#include "platform/services.hpp"
#include "shell/app.hpp"

namespace qav {

inline constexpr const char* product_name = "QAV";
inline constexpr const char* product_version = "0.2.2";
// Names the web view's per-user data folder and the credential-store service.
inline constexpr const char* application_identifier = "net.qav.desktop";

// The build-time configuration: settings, the main window, the page's assets and its grant.
shell::AppContext application_context();
shell::Grant application_grant();

// Release builds and test builds differ only here (see src/flavor/).
shell::BuildFlavor build_flavor();
// The system services the file commands use.
std::shared_ptr<platform::Services> platform_services();

}  // namespace qav
