/*
 * Builds a scratch content tree under the temp directory, named by process id so that parallel
 * runs don't collide. Linked folders are directory links, while the input's own folder is a real
 * directory, so Write adds its file there and not inside the shipped tree. The destructor removes
 * the tree.
 */
#include "fuzz/fuzz_content.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace patroller::fuzz {

namespace fs = std::filesystem;

FuzzFolder::FuzzFolder(const std::vector<std::string>& linked, const std::string& own, bool withShipped) {
  root_ = (fs::temp_directory_path() / ("patroller-fuzz-" + std::to_string(::getpid()))).string();
  // Clears what an earlier process with the same id left; remove_all deletes links without
  // following them into the shipped content.
  fs::remove_all(root_);
  fs::create_directories(fs::path(root_) / own);
  const fs::path shipped = fs::path(PATROLLER_SOURCE_DIR) / "content";
  for (const std::string& d : linked)
    if (fs::exists(shipped / d)) fs::create_directory_symlink(shipped / d, fs::path(root_) / d);
  if (withShipped)
    for (const auto& e : fs::directory_iterator(shipped / own))
      fs::create_symlink(e.path(), fs::path(root_) / own / e.path().filename());
}

FuzzFolder::~FuzzFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void FuzzFolder::Write(const std::string& folder, const std::string& name, const uint8_t* data, size_t size) const {
  std::ofstream(fs::path(root_) / folder / (name + ".json"), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void QuietProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::log::SetConsole(false);
  engine::Application::isHeadless = true;
  engine::Application::SetDataPath(
      (fs::temp_directory_path() / ("patroller-fuzz-data-" + std::to_string(::getpid()))).string());
}

}  // namespace patroller::fuzz
