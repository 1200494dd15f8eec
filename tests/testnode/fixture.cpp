/*
 * Launches the node binary as a child process and wraps HTTP calls to it. The Node constructor
 * spawns the binary on port 0 with a data folder inside a fresh temporary directory, sends its
 * stderr to node.log there and reads the port from its first stdout line. The destructor stops the
 * process and deletes the directory. Every request helper builds a new httplib client, adds a
 * bearer header when a token is given, and converts the answer with to_reply, which throws when no
 * answer arrives. token_id and raw_exchange serve tests that need a token's id or raw socket
 * bytes.
 */
#include "fixture.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qav::test {

namespace {

// A refused upload may close the connection while a client still writes.
const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

Reply to_reply(const httplib::Result& r) {
  Reply out;
  if (!r) throw std::runtime_error("request failed: " + httplib::to_string(r.error()));
  out.status = r->status;
  out.raw = r->body;
  out.headers = r->headers;
  // Parses without exceptions: a body that is not JSON leaves body discarded, while raw still
  // holds the text.
  out.body = json::parse(r->body, nullptr, false);
  return out;
}

httplib::Headers auth(const std::string& token, httplib::Headers h = {}) {
  // An empty token adds no header, so a test can send a request without a login.
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  return h;
}

std::string read_line(int fd, int timeout_ms) {
  std::string line;
  char ch;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    // Reads one byte at a time, each read waiting up to timeout_ms. A timeout, end of file or
    // error ends the line early, and the newline is not kept.
    if (poll(&p, 1, timeout_ms) <= 0) break;
    if (::read(fd, &ch, 1) != 1 || ch == '\n') break;
    line += ch;
  }
  return line;
}

}  // namespace

std::string Reply::detail() const {
  if (!body.is_object() || !body.contains("detail")) return "";
  const json& d = body["detail"];
  if (d.is_string()) return d;
  std::string names;
  // A 422 detail is a list of errors, and the last element of each one's loc names a field. Errors
  // for username and password give "username,password".
  for (const auto& item : d) names += (names.empty() ? "" : ",") + item["loc"].back().get<std::string>();
  return names;
}

Node::Node(std::vector<std::string> args) {
  // mkdtemp fills in the X's in place and creates the directory; the data folder beneath it is
  // what the node receives.
  char tmpl[] = "/tmp/qav-testnode-test-XXXXXX";
  root_ = ::mkdtemp(tmpl);
  data_ = root_ / "data";
  // Port 0 lets the node pick a free port, which it then prints.
  std::vector<std::string> argv_s = {QAV_TESTNODE_BIN, "--port", "0", "--data", data_.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's stdout goes into the pipe and its stderr into node.log, where log() reads it.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addopen(&fa, 2, (root_ / "node.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  std::string line = read_line(out[0], 20000);
  ::close(out[0]);
  auto colon = line.rfind(':');
  if (line.find("listening on") == std::string::npos || colon == std::string::npos)
    throw std::runtime_error("node did not start: " + log());
  port_ = std::stoi(line.substr(colon + 1));
}

Node::~Node() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Gives the node up to 100 × 20 ms, two seconds, to exit after SIGTERM; after that it is
    // killed and waited for.
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  std::error_code ec;
  // Removal errors are ignored, so the destructor never throws.
  fs::remove_all(root_, ec);
}

std::string Node::log() const {
  std::ifstream in(root_ / "node.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long Node::vm_hwm_kb() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

httplib::Client Node::client() const {
  httplib::Client c("127.0.0.1", port_);
  // Timeouts are in seconds and are long enough for slow or large transfers.
  c.set_read_timeout(120);
  c.set_write_timeout(120);
  return c;
}

Reply Node::get(const std::string& path, const std::string& token, httplib::Headers h) const {
  return to_reply(client().Get(path.c_str(), auth(token, std::move(h))));
}

Reply Node::post(const std::string& path, const Form& form, const std::string& token) const {
  httplib::Params params(form.begin(), form.end());
  auto c = client();
  // An empty form is still sent, as an empty urlencoded body.
  if (form.empty())
    return to_reply(c.Post(path.c_str(), auth(token), "", "application/x-www-form-urlencoded"));
  return to_reply(c.Post(path.c_str(), auth(token), params));
}

Reply Node::post_json(const std::string& path, const json& body, const std::string& token) const {
  return to_reply(client().Post(path.c_str(), auth(token), body.dump(), "application/json"));
}

Reply Node::del(const std::string& path, const std::string& token) const {
  return to_reply(client().Delete(path.c_str(), auth(token)));
}

Reply Node::upload(const httplib::MultipartFormDataItems& items, const std::string& token) const {
  return to_reply(client().Post("/seeds/upload", auth(token), items));
}

std::string Node::signup(const std::string& name, const std::string& password) const {
  Reply r = post("/auth/register", {{"username", name}, {"password", password}});
  if (r.status != 200) throw std::runtime_error("signup failed: " + r.raw);
  return r.body["token"];
}

json Node::post_text(const std::string& token, const std::string& text, bool exclusive) const {
  Form fields = {{"description", text}};
  if (exclusive) fields.push_back({"exclusive", "true"});
  return post_file(token, "post.txt", text, fields);
}

json Node::post_file(const std::string& token, const std::string& name, const std::string& bytes,
                     const Form& fields) const {
  Reply r = upload(upload_form(name, bytes, fields), token);
  if (r.status != 200) throw std::runtime_error("upload failed: " + r.raw);
  return r.body;
}

httplib::MultipartFormDataItems upload_form(const std::string& name, const std::string& bytes, const Form& fields) {
  httplib::MultipartFormDataItems items;
  bool titled = false;
  for (const auto& [k, v] : fields) {
    items.push_back({k, v, "", ""});
    titled |= k == "title";
  }
  // A blank title part is added unless the caller gave one, and the file part always comes last.
  if (!titled) items.push_back({"title", "", "", ""});
  items.push_back({"file", bytes, name, "application/octet-stream"});
  return items;
}

std::string token_id(const std::string& token) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  char hex[2 * sizeof d + 1];
  sodium_bin2hex(hex, sizeof hex, d, sizeof d);
  // The 32-byte digest becomes 64 hex characters; only the first 16, that is eight bytes, form the
  // id.
  return std::string(hex, 16);
}

std::string raw_exchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return "";
  }
  std::string answer;
  // The answer is complete once the head has ended and the bytes after it reach Content-Length.
  // With the blank line at index 100 and a length of 20, 124 bytes are needed. Without a
  // Content-Length header, reading continues until the node closes the connection.
  auto complete = [&] {
    auto end = answer.find("\r\n\r\n");
    auto len = answer.find("Content-Length: ");
    return end != std::string::npos && len != std::string::npos &&
           answer.size() >= end + 4 + std::stoul(answer.substr(len + 16));
  };
  char buf[4096];
  ssize_t n;
  while (!complete() && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
  close(fd);
  return answer;
}

}  // namespace qav::test
