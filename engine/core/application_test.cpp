#include <gtest/gtest.h>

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
