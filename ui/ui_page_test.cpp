/*
 * Checks the page's timing by stepping a test world, then reading the page's state and the events
 * it raised. The fixture gives its tests a new world and page, whose listeners log "in" and "out"
 * in the order they fire.
 */
#include "ui/ui_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/world.h"

namespace patroller {
namespace {

struct PageTest : ::testing::Test {
  engine::testing::World w;
  engine::GameObject* g = engine::GameObject::Create("Page");
  UIPage* page = g->AddComponent<UIPage>();
  std::vector<std::string> events;
  PageTest() {
    page->onIn.AddListener([this] { events.push_back("in"); });
    page->onOut.AddListener([this] { events.push_back("out"); });
  }
  // timeScale is static, so a test that stops the clock would otherwise leave it stopped for later
  // tests.
  ~PageTest() override { engine::Time::timeScale = 1; }
};

TEST_F(PageTest, TheLastCallWins) {
  page->delayIn = 0.5f;
  page->In();
  page->Out();
  // One second is twice delayIn, so an opening that Out had failed to stop would have logged "in"
  // by now.
  w.StepSeconds(1);
  EXPECT_FALSE(page->State());
  EXPECT_EQ(events, std::vector<std::string>{"out"});
}

TEST_F(PageTest, ZeroDelayOpensOnTheNextFrameAndDelaysUseGameTime) {
  page->In();
  EXPECT_FALSE(page->State());
  w.Step();
  EXPECT_TRUE(page->State());
  page->delayOut = 0.2f;
  engine::Time::timeScale = 0;
  page->Out();
  w.StepSeconds(1);
  EXPECT_TRUE(page->State()) << "a stopped game clock holds the delay";
  engine::Time::timeScale = 1;
  // Passes the 0.2 s delayOut, none of which ran while the clock stood still.
  w.StepSeconds(0.25);
  EXPECT_FALSE(page->State());
  EXPECT_EQ(events, (std::vector<std::string>{"in", "out"}));
}

TEST_F(PageTest, DeactivationFollowsTheCloseUnlessAnInComesFirst) {
  page->disactiveWhenOut = true;
  page->Out();
  w.StepSeconds(0.9);
  EXPECT_TRUE(g->IsActiveSelf());
  w.StepSeconds(0.2);
  EXPECT_FALSE(g->IsActiveSelf()) << "deactivated delayDisactive (1 s) after the close";

  page->activeWhenIn = true;
  page->In();
  EXPECT_TRUE(g->IsActiveSelf());
  w.Step();
  page->Out();
  // Half of the one-second deactivation delay has run when In arrives; the 1.5 s after it would
  // pass the end of a delay still pending.
  w.StepSeconds(0.5);
  page->In();
  w.StepSeconds(1.5);
  EXPECT_TRUE(g->IsActiveSelf()) << "an In within the second cancels the deactivation";
  EXPECT_TRUE(page->State());
}

TEST_F(PageTest, WritingStateStoresAtOnce) {
  page->delayIn = 0.5f;
  page->SetState(true);
  EXPECT_TRUE(page->State());
  EXPECT_TRUE(events.empty());
  w.StepSeconds(0.6);
  EXPECT_EQ(events, std::vector<std::string>{"in"});
}

TEST(PageStart, TriggerInOnStartRaisesOnlyTheEvent) {
  engine::testing::World w;
  engine::GameObject* g = engine::GameObject::Create("Page");
  auto* page = g->AddComponent<UIPage>();
  page->triggerInOnStart = true;
  int ins = 0;
  page->onIn.AddListener([&] { ++ins; });
  w.Step(3);
  EXPECT_EQ(ins, 1);
  EXPECT_FALSE(page->State());
}

}  // namespace
}  // namespace patroller
