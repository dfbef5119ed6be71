/*
 * Finds the data folder, hands web addresses to an external opener and passes quit requests to the
 * current runtime. The folder is worked out once and kept in static state, which SetDataPath
 * replaces. An address is checked before the headless branch, so headless runs refuse the same
 * ones.
 */
#include "engine/core/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

extern char** environ;

namespace engine {

std::string Application::DataPath() {
  if (dataPath_.empty()) {
    namespace fs = std::filesystem;
    fs::path p;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) p = fs::path(x) / "patroller";
    else if (const char* h = std::getenv("HOME"); h && *h) p = fs::path(h) / ".local/share/patroller";
    else p = fs::temp_directory_path() / "patroller";
    dataPath_ = p.string();
  }
  // The error code keeps a failure here from throwing; the path is returned even when the folder
  // could not be made.
  std::error_code ec;
  std::filesystem::create_directories(dataPath_, ec);
  return dataPath_;
}

void Application::SetDataPath(const std::string& path) { dataPath_ = path; }

bool Application::OpenURL(const std::string& url) {
  auto starts = [&](const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (url.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  bool safe = (starts("http://") || starts("https://"));
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) safe = false;
  if (!safe) {
    log::Warn("Application: refused to open \"{}\" (only http and https addresses)", url);
    return false;
  }
  if (isHeadless) {
    log::Info("Application: open URL {}", url);
    return true;
  }
  // xdg-open gets the address as one argument; no shell ever sees it.
  pid_t pid = 0;
  std::string prog = urlOpener;
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  // posix_spawnp returns the error number itself. Zero says the opener started, not that a page
  // opened.
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
    log::Warn("Application: could not start the browser for {}", url);
    return false;
  }
  // Someone has to wait for the opener, or each call leaves a zombie until the game ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  log::Info("Application: open URL {}", url);
  return true;
}

void Application::Quit(int code) {
  // Without a current runtime the request is dropped.
  if (Runtime* rt = Runtime::Current()) rt->RequestQuit(code);
}
}  // namespace engine
