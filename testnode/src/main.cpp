// qav-testnode: a local QAV node for development, tests and demos.
#include "cors.hpp"
#include "crypto.hpp"
#include "demo.hpp"
#include "media_hooks.hpp"
#include "hooks.hpp"
#include "options.hpp"
#include "router.hpp"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

namespace qav {

namespace {

constexpr size_t kMaxFormBody = 2u << 20;
constexpr size_t kMaxUploadBody = (8ull << 30) + (64u << 20);

bool streams_body(const std::string& path) { return path == "/seeds/upload" || path == "/users/me/avatar"; }

bool loopback_port(std::string_view p) {
  return !p.empty() && p.size() <= 5 && p.find_first_not_of("0123456789") == std::string_view::npos;
}

void open_node(Node& node) {
  fs::create_directories(node.opt.data);
  node.media_dir = node.opt.data / "media";
  node.tmp_dir = node.opt.data / "tmp";
  node.avatar_dir = node.opt.data / "avatars";
  node.teaser_dir = node.opt.data / "teasers";
  fs::remove_all(node.tmp_dir);  // partial uploads of an earlier run
  for (const auto& d : {node.media_dir, node.tmp_dir, node.avatar_dir, node.teaser_dir}) fs::create_directories(d);
  node.db.open((node.opt.data / "node.sqlite3").string());
  create_schema(node.db);
  auto s = node.db.q("SELECT value FROM meta WHERE key = 'secret'");
  if (s.step()) {
    node.secret = s.s(0);
  } else {
    node.secret = random_hex(32);
    node.db.q("INSERT INTO meta (key, value) VALUES ('secret', ?)", node.secret).run();
  }
}

void add_cors(const httplib::Request& req, httplib::Response& res) {
  std::string origin = req.get_header_value("Origin");
  if (!loopback_origin(origin)) return;
  res.set_header("Access-Control-Allow-Origin", origin);
  res.set_header("Vary", "Origin");
  res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept, Range");
  res.set_header("Access-Control-Expose-Headers", "Content-Length, Content-Range, Accept-Ranges");
  res.set_header("Access-Control-Max-Age", "600");
}

thread_local std::chrono::steady_clock::time_point request_start;

void configure(httplib::Server& svr, Node& node) {
  // SO_REUSEADDR alone, so a restarted node can take its port back at once. The library's default
  // adds SO_REUSEPORT, which lets a second node listen on the same port: the kernel then splits the
  // requests between two processes writing one database.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  svr.new_task_queue = [] { return new httplib::ThreadPool(32); };
  svr.set_payload_max_length(kMaxUploadBody);
  svr.set_read_timeout(60);
  svr.set_write_timeout(60);
  svr.set_pre_routing_handler([&node](const httplib::Request& req, httplib::Response& res) {
    request_start = std::chrono::steady_clock::now();
    if (req.method == "OPTIONS") {  // CORS preflight
      res.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (streams_body(req.path) && req.get_header_value<uint64_t>("Content-Length") > kMaxUploadBody) {
      send_error(res, Error{413, "This file is too big for the node."});
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Ordinary requests are read whole into memory: keep them small.
    if (!streams_body(req.path) && (req.get_header_value<uint64_t>("Content-Length") > kMaxFormBody ||
                                    req.has_header("Transfer-Encoding"))) {
      send_error(res, Error{413, "Request body too large."});
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (node.hooks && node.hooks->intercept(req, res)) return httplib::Server::HandlerResponse::Handled;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  svr.set_post_routing_handler(add_cors);
  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) send_error(res, Error{res.status, res.status == 404 ? "Not Found" : "Request failed."});
  });
  // One line per request: method, path (never the query, which may carry
  // signed links), status and time. Headers are never logged.
  svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - request_start);
    std::cerr << req.method << ' ' << req.path << ' ' << res.status << ' ' << ms.count() << "ms\n";
  });
}

void register_all(Router& r, Node& node) {
  register_auth(r);
  register_users(r);
  register_feeds(r);  // before the seed routes: /seeds/mine
  register_seeds(r);
  register_uploads(r);
  register_media(r);
  register_backup(r);
  register_wallets(r);
  register_ads(r);
  register_verify(r);
  if (node.opt.test_hooks) {
    register_hooks(r);
    register_seed_hooks(r);
    register_media_hooks(r);
  }
}

}  // namespace

bool loopback_origin(std::string_view o) {
  std::string_view rest;
  if (o.starts_with("http://")) rest = o.substr(7);
  else if (o.starts_with("https://")) rest = o.substr(8);
  else return false;
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (!rest.starts_with(host)) continue;
    std::string_view after = rest.substr(host.size());
    if (after.empty()) return true;
    if (after[0] == ':' && loopback_port(after.substr(1))) return true;
  }
  return false;
}

// The port the server is bound to, or -1 after saying why it could not be.
int bind_port(httplib::Server& svr, const Options& opt) {
  errno = 0;
  int port = opt.port;
  if (port == 0) port = svr.bind_to_any_port(opt.host);
  else if (!svr.bind_to_port(opt.host, port)) port = -1;
  if (port > 0) return port;
  const int error = errno;
  std::cerr << "qav-testnode: cannot listen on " << opt.host << ':' << opt.port;
  if (error == EADDRINUSE) std::cerr << ": the port is already in use (is another qav-testnode running?)";
  else if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << '\n';
  return -1;
}

int run(const Options& opt) {
  if (!crypto_init()) {
    std::cerr << "qav-testnode: libsodium failed to start\n";
    return 1;
  }
  Node node;
  node.opt = opt;
  if (opt.test_hooks) node.hooks = std::make_unique<Hooks>();
  httplib::Server svr;
  configure(svr, node);
  // The port is taken before the data folder is opened: a node that cannot listen leaves the folder
  // (and the database another node may be using) alone.
  const int port = bind_port(svr, opt);
  if (port < 0) return 1;
  try {
    open_node(node);
    if (opt.demo) load_demo(node);
  } catch (const std::exception& e) {
    std::cerr << "qav-testnode: cannot open the data folder " << opt.data << ": " << e.what() << '\n';
    return 1;
  }
  Router router(svr, node);
  register_all(router, node);
  node.opt.port = port;
  // Signals are taken by one thread that stops the server cleanly.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  std::thread([set, &svr] {
    int sig = 0;
    sigwait(&set, &sig);
    svr.stop();
  }).detach();
  std::cout << "qav-testnode listening on http://" << opt.host << ':' << port << std::endl;
  std::cerr << "data folder: " << opt.data.string() << (opt.test_hooks ? " (test hooks on)" : "") << '\n';
  svr.listen_after_bind();
  return 0;
}

}  // namespace qav

int main(int argc, char** argv) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every thread
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << qav::usage();
    return 0;
  }
  auto opt = qav::parse_options(args);
  if (!opt) {
    std::cerr << "qav-testnode: " << opt.error() << "\n\n" << qav::usage();
    return 2;
  }
  return qav::run(*opt);
}
