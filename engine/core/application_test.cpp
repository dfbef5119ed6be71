#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/application.h"
#include "engine/testing/world.h"

using engine::Application;

TEST(Application, OpenUrlTakesOnlyWebAddresses) {
  engine::testing::World w;
  Application::isHeadless = true;  // log instead of starting a browser
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.com/privacy", true},
      {"HTTP://example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://example.com/\nrm -rf /", false},
      {"-a https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Application::OpenURL(c.url), c.opened) << c.url;
  EXPECT_TRUE(w.logs().Contains("refused to open \"file:///etc/passwd\""));
}

namespace {
// Children of this process that have ended and were never waited for.
int Zombies() {
  namespace fs = std::filesystem;
  int n = 0;
  const std::string me = std::to_string(::getpid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "stat");
    std::string line;
    if (!f || !std::getline(f, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces, so read after the last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == me) ++n;
  }
  return n;
}
}  // namespace

TEST(Application, OpenUrlWaitsForTheBrowserItStarts) {
  engine::testing::World w;
  const bool savedHeadless = Application::isHeadless;
  Application::isHeadless = false;
  const std::string saved = Application::urlOpener;
  Application::urlOpener = "true";  // starts and ends at once, like xdg-open handing over
  const int before = Zombies();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Application::OpenURL("https://example.com/" + std::to_string(i)));
  int left = -1;
  for (int wait = 0; wait < 200 && left != before; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = Zombies();
  }
  EXPECT_EQ(left, before);
  Application::urlOpener = saved;
  Application::isHeadless = savedHeadless;
}
