#include "app/platform.h"

namespace patroller::app {

bool InstallDisplay(engine::Runtime&, const PlatformOptions& options, std::string& error) {
  if (!options.headless) {
    error = "no renderer is built in yet; use --headless";
    return false;
  }
  return true;
}

bool SaveScreenshot(engine::Runtime&, const std::string&, std::string& error) {
  error = "screenshots need the renderer";
  return false;
}
}  // namespace patroller::app
