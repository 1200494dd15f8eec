// The node's shared state: options, the database and the folders beside it.
#pragma once

#include "db.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace qav {

namespace fs = std::filesystem;

struct Options {
  std::string host = "127.0.0.1";
  int port = 8100;
  fs::path data;
  bool demo = false;
  // The demo users' password: a setting, so nothing secret is built in.
  std::string demo_password = "qav-demo-password";
  bool phone_required = false;
  bool test_hooks = false;
  bool no_scanner = false;
};

struct Hooks;

struct Node {
  Options opt;
  Db db;
  // One connection, one lock: requests are short, and uploads stream to disk
  // without holding it, so a single writer keeps SQLite simple and correct.
  std::mutex mu;
  fs::path media_dir, tmp_dir, avatar_dir, teaser_dir;
  std::string secret;  // 32 random bytes, signs play links and ad tokens
  std::unique_ptr<Hooks> hooks;

  std::unique_lock<std::mutex> lock() { return std::unique_lock(mu); }
};

// Amounts, all in integer cents.
inline constexpr long long kWelcomeGrantCents = 100'00;
inline constexpr long long kFirstPostBonusCents = 10'00;
inline constexpr long long kViewRewardCents = 5;

}  // namespace qav
