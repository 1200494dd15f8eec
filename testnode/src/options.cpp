/*
 * Turns the command-line arguments into Options, starting from the struct's defaults and a data
 * folder chosen from the environment. parse_options walks the arguments once. Flags set booleans,
 * and options that take a value consume the argument after them. The first problem ends the parse
 * with a message, which main prints along with usage().
 */
#include "options.hpp"

#include <cstdlib>

namespace qav {

fs::path default_data_dir() {
  // XDG_DATA_HOME wins, then HOME; an unset or empty variable is skipped. With neither set, the
  // folder is relative to the working directory.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "qav-testnode";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/qav-testnode";
  return fs::path("qav-testnode-data");
}

std::string usage() {
  return "usage: qav-testnode [--host ADDR] [--port N] [--data DIR] [--demo] [--demo-password PW]\n"
         "                    [--phone-required] [--no-scanner] [--test-hooks]\n"
         "  --host ADDR       address to listen on (default 127.0.0.1)\n"
         "  --port N          port (default 8100; 0 picks a free one)\n"
         "  --data DIR        data folder (default $XDG_DATA_HOME/qav-testnode)\n"
         "  --demo            fill an empty node with demo users and posts\n"
         "  --demo-password PW  the demo users' password (default qav-demo-password)\n"
         "  --phone-required  unverified accounts may not post or open exclusives\n"
         "  --no-scanner      report zip downloads as not virus-scanned\n"
         "  --test-hooks      enable the fault-injection endpoints under /_test/\n";
}

std::expected<Options, std::string> parse_options(const std::vector<std::string>& args) {
  Options o;
  o.data = default_data_dir();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value it returns, so a value is never read as an option. At the last
    // argument it reports that the option needs a value.
    auto value = [&]() -> std::expected<std::string, std::string> {
      if (i + 1 >= args.size()) return std::unexpected(a + " needs a value");
      return args[++i];
    };
    if (a == "--host") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      o.host = *v;
    } else if (a == "--port") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      char* end = nullptr;
      // Base 10, and *end must be the terminator, so "80x", "" and "70000" are refused. 0 is
      // allowed, and bind_port then picks any free port.
      long p = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end || p < 0 || p > 65535) return std::unexpected("bad port: " + *v);
      o.port = static_cast<int>(p);
    } else if (a == "--data") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      o.data = *v;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--demo-password") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      // A password shorter than 8 characters is refused before any demo user is created.
      if (v->size() < 8) return std::unexpected("the demo password needs at least 8 characters");
      o.demo_password = *v;
    } else if (a == "--phone-required") {
      o.phone_required = true;
    } else if (a == "--no-scanner") {
      o.no_scanner = true;
    } else if (a == "--test-hooks") {
      o.test_hooks = true;
    } else {
      // Any argument not listed above, including a bare positional one, is an error.
      return std::unexpected("unknown option: " + a);
    }
  }
  return o;
}

}  // namespace qav
