// Test hooks (only with --test-hooks): injected failures and latency, request
// counters, and account tweaks, driven over HTTP under /_test/.
#pragma once

#include "router.hpp"

#include <map>
#include <mutex>
#include <vector>

namespace qav {

struct Hooks {
  struct Fault {
    std::string method;  // empty: any
    std::string path;
    int status;
    int remaining;
    std::string detail;
  };
  std::mutex mu;
  std::vector<Fault> faults;
  std::map<std::string, int> latency_ms;  // by path; "" applies to every path
  std::map<std::string, long long> counters;
  long long total = 0;

  // Runs before routing: counts the request, waits the latency, and answers
  // with an injected status when one is due (true: answered).
  bool intercept(const httplib::Request& req, httplib::Response& res);
};

void register_hooks(Router& r);
// POST /_test/seeds: many posts at once, for tests of long feeds.
void register_seed_hooks(Router& r);

}  // namespace qav
