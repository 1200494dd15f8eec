#pragma once
#include <memory>

#include "shell/plugin.hpp"

namespace qav::plugins {

// Performs the page's HTTP requests natively, free of the web view's cross-origin rules:
//   fetch {method, url, headers: [[name, value]...], body: text|null, bodyBase64: text|null} -> rid
//   fetch_send {rid} -> {status, statusText, url, headers: [[name, value]...]}
//   fetch_read_body {rid} -> raw bytes of the next part of the body; an empty reply ends it
//   fetch_cancel {rid}, fetch_cancel_body {rid} -> null
// Only URLs inside the grant's "http" scope are reached. The requests run on the network loop; the
// two cancels run on the window's thread and end a request at once, whatever it waits for.
std::shared_ptr<shell::Plugin> make_http_proxy();

}  // namespace qav::plugins
