#pragma once
// The shared state of the save commands: the downloads that the page may cancel by its id, and the
// system services that find the user's folders and show a saved file.
#include <memory>

#include "files/download_target.hpp"
#include "platform/services.hpp"
#include "shell/cancel_registry.hpp"

namespace qav::files {

struct Downloads {
    Downloads() : platform(platform::system_services()) {}
    explicit Downloads(std::shared_ptr<platform::Services> services) : platform(std::move(services)) {}

    shell::CancelRegistry running;  // by the page's downloadId
    std::shared_ptr<platform::Services> platform;
    MakeDownloadTarget target = new_file_beside;  // where downloads write their bodies
};

}  // namespace qav::files
