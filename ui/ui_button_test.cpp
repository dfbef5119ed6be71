/*
 * Drives the button and switch components with simulated taps and keys in a small UI world and
 * compares what they raise with an expected sequence. ButtonWorld sets up one box with an image
 * and logs the press, release and click events in order; the tests add listeners of their own for
 * state changes. Since components start during a step of the world, the tests step it before
 * tapping a switch.
 */
#include "ui/ui_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/sprite.h"
#include "engine/ui/ui_test_scene.h"
#include "engine/ui/widgets.h"

namespace patroller {
namespace {

using namespace engine::ui::testing;
using Log = std::vector<std::string>;

struct ButtonWorld : ::testing::Test {
  UiWorld w;
  engine::GameObject* canvas = MakeCanvas();
  engine::ui::RectTransform* box = MakeBox(canvas, "Button", engine::Vec2(0), engine::Vec2(300, 200));
  Log log;
  ButtonWorld() { AddImage(box); }
  template <class T>
  T* Add() {
    T* b = box->gameObject().AddComponent<T>();
    // The recorder keeps a pointer to the fixture, whose log outlives each test body.
    auto rec = [this](engine::Event& e, const char* what) { e.AddListener([this, what] { log.push_back(what); }); };
    rec(b->PointerDown, "down");
    rec(b->PointerUp, "up");
    rec(b->PointerClick, "click");
    rec(b->PointerClickDouble, "double");
    return b;
  }
};

TEST_F(ButtonWorld, ADoubleTapClicksTwiceAndDoubleClicksOnce) {
  Add<UIButton>();
  w.ClickAt({540, 960});
  w.in->Wait(2);
  w.ClickAt({542, 961});
  w.world.Step(6);
  EXPECT_EQ(log, (Log{"down", "up", "click", "down", "up", "click", "double"}));
}

TEST_F(ButtonWorld, AKeyPressesAndReleasesWithoutAClick) {
  auto* b = Add<UIButton>();
  b->altKey = engine::Key::Space;
  w.in->PressKey(engine::Key::Space);
  w.world.Step(2);
  w.in->ReleaseKey(engine::Key::Space);
  w.world.Step(2);
  EXPECT_EQ(log, (Log{"down", "up"}));
}

TEST_F(ButtonWorld, ASwitchFlipsOnEveryPress) {
  auto* s = Add<UIButtonSwitch>();
  s->On.AddListener([this] { log.push_back("On"); });
  s->Off.AddListener([this] { log.push_back("Off"); });
  // Lets the new component start before the taps; the clear then drops whatever was logged
  // meanwhile.
  w.world.Step();
  log.clear();
  for (int i = 0; i < 3; ++i) {
    w.ClickAt({540, 960});
    w.world.Step(3);
  }
  // The log also holds down, up and click entries, so only the state changes are picked out. From
  // false, three presses give true, false, true.
  Log flips;
  for (auto& e : log)
    if (e == "On" || e == "Off") flips.push_back(e);
  EXPECT_EQ(flips, (Log{"On", "Off", "On"}));
  EXPECT_TRUE(s->State());
  // A handler of On that switches it off again also raises Off.
  log.clear();
  s->On.AddListener([s] { s->SetState(false); });
  // The switch is already on here, yet On is raised again: SetState does not compare with the old
  // value.
  s->SetState(true);
  EXPECT_EQ(log, (Log{"On", "Off", "Off"})) << "the inner SetState(false) raises Off, then the outer sees false";
}

TEST(ButtonSwitchStart, TheStartValueAppliesOnActivationAndAtStart) {
  UiWorld w;
  engine::GameObject* canvas = MakeCanvas();
  auto* rt = MakeBox(canvas, "Switch", engine::Vec2(0), engine::Vec2(100));
  // Inactive while it is wired, so the listener and StartValue are in place before the first
  // OnEnable.
  rt->gameObject().SetActive(false);
  auto* s = rt->gameObject().AddComponent<UIButtonSwitch>();
  int on = 0;
  s->On.AddListener([&] { ++on; });
  s->StartValue.code = [] { return true; };
  rt->gameObject().SetActive(true);
  w.world.Step(2);
  EXPECT_EQ(on, 2) << "once on activation, once at start";
  rt->gameObject().SetActive(false);
  rt->gameObject().SetActive(true);
  // Reactivation runs OnEnable but not Start, so the count goes from 2 to 3.
  EXPECT_EQ(on, 3);
}

TEST_F(ButtonWorld, ATwoSpriteSwitchPublishesOnlyTaps) {
  engine::ui::Sprite on, off;
  auto* sw = box->gameObject().AddComponent<UISwitch>();
  sw->onSprite = &on;
  sw->offSprite = &off;
  std::vector<bool> published;
  auto sub = sw->currentSubject.Subscribe([&](bool v) { published.push_back(v); });
  sw->SetCurrent(false);
  EXPECT_EQ(box->gameObject().GetComponent<engine::ui::Image>()->GetSprite(), &off);
  EXPECT_TRUE(published.empty());
  // Start has to run first, as it attaches the click listener. The tap then flips the false set
  // above to true, the single value published.
  w.world.Step();
  w.ClickAt({540, 960});
  w.world.Step(3);
  EXPECT_EQ(published, std::vector<bool>{true});
  EXPECT_EQ(box->gameObject().GetComponent<engine::ui::Image>()->GetSprite(), &on);
}

}  // namespace
}  // namespace patroller
