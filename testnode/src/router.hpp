// A thin router over cpp-httplib: auth modes, JSON replies, errors as values.
#pragma once

#include "http.hpp"
#include "node.hpp"

#include <functional>
#include <optional>

namespace qav {

struct User {
  int64_t id = 0;
  std::string name;
  std::string email;
  bool phone_verified = false;
  bool email_verified = false;
};

enum class Auth { none, optional, required };

struct Ctx {
  const httplib::Request& req;
  httplib::Response& res;
  Node& node;
  std::optional<User> user;
  bool replied = false;  // the handler wrote `res` itself (media, pages)

  std::string arg(size_t i) const { return req.matches[i].str(); }
  // A form (or query) member; nullopt when absent.
  std::optional<std::string> form(const std::string& name) const {
    if (!req.has_param(name.c_str())) return std::nullopt;
    return req.get_param_value(name.c_str());
  }
  const User& me() const { return *user; }
  bool may_see_exclusive() const {
    return user && (!node.opt.phone_required || user->phone_verified);
  }
};

using Handler = std::function<Result(Ctx&)>;
using StreamHandler = std::function<Result(Ctx&, const httplib::ContentReader&)>;

class Router {
 public:
  Router(httplib::Server& s, Node& n) : svr_(s), node_(n) {}
  void get(const std::string& pattern, Auth auth, Handler h);
  void post(const std::string& pattern, Auth auth, Handler h);
  void del(const std::string& pattern, Auth auth, Handler h);
  // For bodies read as they arrive (uploads): the handler is called before
  // the body is read, after the auth check.
  void post_stream(const std::string& pattern, Auth auth, StreamHandler h);
  Node& node() { return node_; }

 private:
  void run(Ctx& c, Auth auth, const std::function<Result(Ctx&)>& h);
  httplib::Server& svr_;
  Node& node_;
};

std::optional<User> load_user(Db& db, int64_t id);
std::optional<User> find_user(Db& db, std::string_view name);
bool valid_seed_id(std::string_view id);

// Each area registers its endpoints.
void register_auth(Router& r);
void register_users(Router& r);
void register_seeds(Router& r);
void register_feeds(Router& r);
void register_social(Router& r);
void register_uploads(Router& r);
void register_media(Router& r);
void register_wallets(Router& r);
void register_backup(Router& r);
void register_ads(Router& r);
void register_verify(Router& r);

}  // namespace qav
