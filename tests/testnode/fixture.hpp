// Starts the real qav-testnode on a free loopback port with a fresh data
// folder, and talks to it over HTTP.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qav::test {

using json = nlohmann::json;
namespace fs = std::filesystem;

struct Reply {
  int status = 0;
  json body;
  std::string raw;
  httplib::Headers headers;
  std::string header(const std::string& k) const {
    auto it = headers.find(k);
    return it == headers.end() ? "" : it->second;
  }
  // The text of a {"detail": "..."} error, or the field names of a 422 list.
  std::string detail() const;
};

using Form = std::vector<std::pair<std::string, std::string>>;

class Node {
 public:
  explicit Node(std::vector<std::string> args = {});
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const fs::path& data() const { return data_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string log() const;    // what the node wrote to stderr so far
  long vm_hwm_kb() const;     // peak resident memory of the node process

  Reply get(const std::string& path, const std::string& token = "", httplib::Headers h = {}) const;
  Reply post(const std::string& path, const Form& form = {}, const std::string& token = "") const;
  Reply post_json(const std::string& path, const json& body, const std::string& token = "") const;
  Reply del(const std::string& path, const std::string& token = "") const;
  Reply upload(const httplib::MultipartFormDataItems& items, const std::string& token) const;

  // Registers a user and returns the token.
  std::string signup(const std::string& name, const std::string& password = "correct horse battery") const;
  // Posts a text and returns the new seed.
  json post_text(const std::string& token, const std::string& text, bool exclusive = false) const;
  json post_file(const std::string& token, const std::string& name, const std::string& bytes,
                 const Form& fields = {}) const;
  httplib::Client client() const;

 private:
  fs::path root_, data_;
  pid_t pid_ = -1;
  int port_ = 0;
};

std::string token_id(const std::string& token);
// Sends raw bytes on a new connection and returns the first whole response
// (head and declared body), without sending anything more.
std::string raw_exchange(int port, const std::string& request);
httplib::MultipartFormDataItems upload_form(const std::string& name, const std::string& bytes, const Form& fields = {});

}  // namespace qav::test
