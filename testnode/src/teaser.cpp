/*
 * Produces teaser clips for exclusive videos by running ffmpeg as a child process when it is on
 * PATH, falling back to a hard link or copy of the source. have_ffmpeg searches PATH once and
 * caches the answer; run spawns a program without a shell, sends its standard streams to /dev/null
 * and waits with a 60-second limit; make_teaser combines the two.
 */
#include "teaser.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qav {

namespace fs = std::filesystem;

namespace {

bool have_ffmpeg() {
  // The static is initialised once, so PATH is searched on the first call only and later changes
  // to PATH are not seen.
  static const bool found = [] {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    // The <= lets a trailing colon, or an empty PATH, yield one more empty entry.
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      fs::path candidate = fs::path(p.substr(start, end - start)) / "ffmpeg";
      if (::access(candidate.c_str(), X_OK) == 0) return true;
      start = end + 1;
    }
    return false;
  }();
  return found;
}

// Runs a program (no shell) with its output discarded; gives up after 60 s.
bool run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up in PATH itself, matching the search done by have_ffmpeg.
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (true) {
    // Polls with WNOHANG every 20 ms rather than blocking, so the deadline can be checked between
    // polls.
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool make_teaser(const fs::path& src, const fs::path& dest, int seconds) {
  std::error_code ec;
  if (have_ffmpeg()) {
    fs::path part = dest;
    // ffmpeg writes to a side file that is renamed into place only on success, so dest never holds
    // a half-written clip.
    part += ".part.mp4";
    // -c copy cuts without re-encoding, and the trailing ? on the audio map lets videos without an
    // audio track pass.
    if (run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", src.string(), "-t", std::to_string(seconds), "-map",
             "0:v:0", "-map", "0:a:0?", "-c", "copy", "-movflags", "+faststart", part.string()}) &&
        fs::file_size(part, ec) > 0) {
      fs::rename(part, dest, ec);
      if (!ec) return true;
    }
    fs::remove(part, ec);
  }
  // Any old dest is removed first because create_hard_link fails when the target already exists.
  fs::remove(dest, ec);
  fs::create_hard_link(src, dest, ec);
  if (!ec) return true;
  return fs::copy_file(src, dest, fs::copy_options::overwrite_existing, ec);
}

}  // namespace qav
