#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/register.h"
#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/testing/world.h"
#include "tween/lerp.h"
#include "tween/text_utils.h"
#include "tween/vector_utils.h"

using namespace patroller;
using engine::Vec2;

namespace {

// Lerp reads the frame time; each test sets the one it needs.
struct FrameTime : ::testing::Test {
  float saved = engine::Time::deltaTime;
  FrameTime() { engine::Time::deltaTime = 0.1f; }
  ~FrameTime() override { engine::Time::deltaTime = saved; }
};

TEST(TextUtils, ParseCompactsAtEachUnit) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t num;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {-5000, "-5000"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {1000, "1.0K"},
      {1500, "1.5K"},
      {1250, "1.3K"},  // a half rounds away from zero
      // Rounded from the quotient's seven digits, not from its binary value below them.
      {1050, "1.1K"},
      {1049, "1.0K"},
      {2'350, "2.4K"},
      {999'950, "1000.0K"},
      {1'050'000, "1.1M"},
      {12'345'678, "12.3M"},
      {999'999, "1000.0K"},
      {1'000'000, "1.0M"},
      {2'500'000'000, "2.5B"},
      {999'999'999'999, "1000.0B"},
      {1'000'000'000'000, "1.0T"},
      {max, "9223372036854775807"},
      {max - 1, "9223372.0T"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextUtils::Parse(c.num), c.text) << c.num;
}

TEST_F(FrameTime, TimerFormsAdvanceAndClamp) {
  float timer = 0.4f;
  EXPECT_FLOAT_EQ(Lerp::LerpLinear(2.f, 4.f, timer, 1.f), 3.f);
  EXPECT_FLOAT_EQ(timer, 0.5f);

  timer = 5;  // past the duration: stays at b
  EXPECT_FLOAT_EQ(Lerp::LerpLinear(2.f, 4.f, timer, 1.f), 4.f);
  timer = -3;  // before the start: a
  EXPECT_FLOAT_EQ(Lerp::LerpLinear(2.f, 4.f, timer, 1.f), 2.f);

  timer = 0.4f;
  EXPECT_NEAR(Lerp::LerpSin(0.f, 1.f, timer, 1.f), std::sin(3.1415927f / 4), 1e-6);
  timer = 0.4f;
  Vec2 v = Lerp::LerpSin(Vec2(0, 10), Vec2(2, 0), timer, 1.f);
  EXPECT_NEAR(v.x, 2 * std::sin(3.1415927f / 4), 1e-6);
  EXPECT_NEAR(v.y, 10 - 10 * std::sin(3.1415927f / 4), 1e-5);

  timer = 0.4f;
  v = Lerp::LerpSmootherstep(Vec2(0, 0), Vec2(4, -4), timer, 1.f);
  EXPECT_NEAR(v.x, 2, 1e-6);
  EXPECT_NEAR(v.y, -2, 1e-6);
  timer = 0.15f;  // t = 0.25: s = 0.103515625
  v = Lerp::LerpSmootherstep(Vec2(0, 0), Vec2(1, 1), timer, 1.f);
  EXPECT_NEAR(v.x, 0.103515625f, 1e-6);

  timer = 0;
  v = Lerp::LerpLinear(Vec2(0, 0), Vec2(10, -10), timer, 0.2f);
  EXPECT_FLOAT_EQ(v.x, 5);
  EXPECT_FLOAT_EQ(v.y, -5);
}

TEST_F(FrameTime, StepFormsFollowTheFrameTime) {
  EXPECT_FLOAT_EQ(Lerp::LerpDis(0.f, 10.f), 1.f);
  EXPECT_FLOAT_EQ(Lerp::LerpDis(0.f, 10.f, 2.f), 2.f);
  Vec2 v = Lerp::LerpDis(Vec2(0, 10), Vec2(10, 0), 5.f);
  EXPECT_FLOAT_EQ(v.x, 5);
  EXPECT_FLOAT_EQ(v.y, 5);

  // Integers truncate toward zero and stay exact for large counts.
  EXPECT_EQ(Lerp::LerpDis(int64_t{0}, int64_t{15}), 1);
  EXPECT_EQ(Lerp::LerpDis(int64_t{0}, int64_t{-15}), -1);
  EXPECT_EQ(Lerp::LerpDis(int64_t{1'000'000'000'000}, int64_t{1'000'000'001'000}), 1'000'000'000'100);

  struct Case {
    float a, b, expected;
  } angles[] = {
      {350, 10, 352},  // forward through 0, d = 20
      {10, 350, 8},  // backward through 0, d = -20
      {0, 180, 18},  // exactly half way round goes forward
      {0, 190, -17},  // past half way goes the other way
      {-720, 30, -717},  // whole turns do not count
  };
  for (const Case& c : angles) EXPECT_NEAR(Lerp::LerpDisAngle(c.a, c.b, 1), c.expected, 1e-3) << c.a << "->" << c.b;
}

TEST(VectorUtils, AnglesAndMagnitudes) {
  EXPECT_FLOAT_EQ(VectorUtils::GetDeg(Vec2(0, 2)), 90);
  EXPECT_FLOAT_EQ(VectorUtils::GetRad(Vec2(-1, 0)), 3.14159265f);

  Vec2 zero(0, 0);
  VectorUtils::SetMag(zero, 3);
  EXPECT_FLOAT_EQ(zero.x, 3);
  EXPECT_FLOAT_EQ(zero.y, 0);
  zero = Vec2(0, 0);
  VectorUtils::ClampMag(zero, 3);
  EXPECT_FLOAT_EQ(zero.x, 0);
  EXPECT_FLOAT_EQ(zero.y, 0);

  Vec2 v(3, 4);
  VectorUtils::ClampMag(v, 10);  // shorter than the limit: unchanged
  EXPECT_NEAR(v.x, 3, 1e-5);
  EXPECT_NEAR(v.y, 4, 1e-5);
  VectorUtils::ClampMag(v, 2);
  EXPECT_NEAR(v.x, 1.2f, 1e-5);
  EXPECT_NEAR(v.y, 1.6f, 1e-5);

  v = Vec2(3, 4);
  VectorUtils::SetDeg(v, 90);
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, 5, 1e-5);
  VectorUtils::SetRadMag(v, 3.1415927f, 2);
  EXPECT_NEAR(v.x, -2, 1e-5);
  EXPECT_NEAR(v.y, 0, 1e-5);
}

TEST(VectorUtils, RangesAsVectors) {
  Vec2 range(2, 6);
  EXPECT_FLOAT_EQ(VectorUtils::PercentOf(range, 5), 0.75f);
  EXPECT_FLOAT_EQ(VectorUtils::PercentOf(range, 10), 2);  // not clamped
  EXPECT_FLOAT_EQ(VectorUtils::PercentBy(range, 0.25f), 3);
  EXPECT_FLOAT_EQ(VectorUtils::PercentBy(range, -1), -2);
  Vec2 flat(3, 3);
  EXPECT_TRUE(std::isinf(VectorUtils::PercentOf(flat, 4)));
  EXPECT_TRUE(std::isnan(VectorUtils::PercentOf(flat, 3)));

  engine::Random::InitState(7);
  float first[50];
  for (float& f : first) {
    f = VectorUtils::Random(range);
    EXPECT_GE(f, 2);
    EXPECT_LE(f, 6);
  }
  engine::Random::InitState(7);  // a seeded run repeats
  for (float f : first) EXPECT_EQ(VectorUtils::Random(range), f);
  EXPECT_FLOAT_EQ(VectorUtils::Random(flat), 3);
}

// The shipped English table beside a small right-to-left one, in a content folder of
// their own (the real folder holds types this program does not register).
struct Localized : ::testing::Test {
  engine::Registry registry;
  engine::testing::World world;
  std::string savedLanguage = engine::Application::language;
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("loc-test-" + std::to_string(::getpid()));
  Localized() {
    std::filesystem::create_directories(root / "data");
    std::filesystem::copy_file(engine::content::DefaultContentRoot() + "/data/localization/en.json",
                               root / "data/en.json", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(root / "data/he.json")
        << R"({"type": "LocalizationTable", "name": "Localization he", "terms": {"area": "\u05D0\u05D1 3",)"
        << R"( "coins": "\u05D0 Gold 1,250 \u05D1"}})";
    RegisterGame(registry);
    engine::content::InstallContent(world.runtime(), root.string(), registry);
    TextUtils::ClearCache();
  }
  ~Localized() override {
    engine::Application::language = savedLanguage;
    TextUtils::ClearCache();
    std::filesystem::remove_all(root);
  }
};

TEST_F(Localized, TermsFromTheEnglishTable) {
  engine::Application::language = "en";
  EXPECT_EQ(TextUtils::Loc("area"), "Area");
  EXPECT_EQ(TextUtils::Loc("enemy_killed"), "Enemy killed");
  EXPECT_EQ(TextUtils::LocUpper("area"), "AREA");
  EXPECT_EQ(TextUtils::Loc("no_such_term"), "no_such_term");
  // A language without a table of its own reads English.
  engine::Application::language = "xx";
  EXPECT_EQ(TextUtils::Loc("vehicle_destroyed"), "Vehicle destroyed");
  // Right-to-left text comes back in reading order, exactly as the table has it, Latin words
  // and numbers inside it too; missing terms fall back unchanged.
  engine::Application::language = "he";
  EXPECT_EQ(TextUtils::Loc("area"), "\xD7\x90\xD7\x91 3");
  EXPECT_EQ(TextUtils::Loc("coins"), "\xD7\x90 Gold 1,250 \xD7\x91");
  EXPECT_EQ(TextUtils::Loc("enemy_killed"), "Enemy killed");
}

TEST(TextUtils, WithoutContentATermReadsAsItself) {
  engine::testing::World world;
  TextUtils::ClearCache();
  EXPECT_EQ(TextUtils::Loc("area"), "area");
  TextUtils::ClearCache();
}

TEST(TextUtils, RightToLeftKeepsNumbersInReadingOrder) {
  EXPECT_TRUE(TextUtils::IsRightToLeft("ar"));
  EXPECT_TRUE(TextUtils::IsRightToLeft("he-IL"));
  EXPECT_FALSE(TextUtils::IsRightToLeft("en"));
  EXPECT_FALSE(TextUtils::IsRightToLeft("hr"));
  EXPECT_EQ(TextUtils::FixRightToLeft("abc 123"), "123 cba");
  EXPECT_EQ(TextUtils::FixRightToLeft("x 1,250.5 y"), "y 1,250.5 x");
  EXPECT_EQ(TextUtils::FixRightToLeft("\xD7\xA9\xD7\x9C 42"), "42 \xD7\x9C\xD7\xA9");  // two-byte letters stay whole
  EXPECT_EQ(TextUtils::FixRightToLeft("1."), ".1");  // a trailing separator is not part of the number
  EXPECT_EQ(TextUtils::FixRightToLeft(""), "");
}

}  // namespace
