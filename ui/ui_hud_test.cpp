#include "ui/ui_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/register.h"
#include "engine/content/content_system.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_test_scene.h"
#include "engine/ui/widgets.h"
#include "tween/tween_components.h"
#include "ui/ui_level.h"
#include "ui/ui_pop_tip.h"

namespace patroller {
namespace {

using namespace engine::ui::testing;
using engine::GameObject;

struct Hud : ::testing::Test {
  UiWorld w;
  engine::Registry registry;
  GameObject* canvas = MakeCanvas();
  Hud() {
    engine::InstallTweens(w.world.runtime());
    // The content system gives copies of code-made templates their own references.
    RegisterGame(registry);
    w.world.runtime().AddSystem(
        std::make_unique<engine::content::ContentSystem>(std::string(PATROLLER_SOURCE_DIR) + "/content", registry));
  }
  ~Hud() override { engine::Time::timeScale = 1; }
  template <class T>
  T* Add(const std::string& name) {
    return MakeBox(canvas, name, engine::Vec2(0), engine::Vec2(100))->gameObject().AddComponent<T>();
  }
};

TEST_F(Hud, HealthBarClampsTrailsAndHidesAfterTheLastHit) {
  auto* rt = MakeBox(canvas, "Bar", engine::Vec2(0), engine::Vec2(300, 35));
  auto* slider = rt->gameObject().AddComponent<engine::ui::Slider>();
  slider->SetValue(1);
  auto* fade = rt->gameObject().AddComponent<TweenAlpha>();
  auto* white = MakeBox(canvas, "White", engine::Vec2(0), engine::Vec2(300, 35))->gameObject().AddComponent<engine::ui::Slider>();
  auto* bar = rt->gameObject().AddComponent<UIHealthBar>();
  bar->sliderWhite = white;
  w.world.Step();

  bar->SetValue(1.3f);
  EXPECT_FLOAT_EQ(bar->Value(), 1.f);
  bar->SetValue(0.4f);
  EXPECT_FLOAT_EQ(white->Value(), 1.f) << "the trail shows the value before the hit";
  EXPECT_FLOAT_EQ(slider->Value(), 0.4f);

  bar->SetWidth(220);
  EXPECT_EQ(rt->SizeDelta(), engine::Vec2(220, 35));

  // Hit at 0 s and at 1.5 s: with showTime 2 it fades at about 3.5 s, on game time.
  bar->SetIsShowed(true);
  EXPECT_TRUE(fade->State());
  w.world.StepSeconds(1.5);
  bar->SetIsShowed(true);
  w.world.StepSeconds(1.9);
  EXPECT_TRUE(bar->IsShowed());
  w.world.StepSeconds(0.2);
  EXPECT_FALSE(bar->IsShowed());
  EXPECT_FALSE(fade->State());
}

TEST_F(Hud, HitMarkersAreRateLimitedOnGameTime) {
  auto* area = Add<UIHitMarkerArea>("Markers");
  area->minInterval = 0.1f;
  GameObject* proto = GameObject::Create("Marker Proto");
  proto->AddComponent<engine::ui::RectTransform>();
  proto->AddComponent<UIHitMarker>();
  area->hitHintPrefab = engine::Prefab(proto, "Marker Proto");
  auto count = [&] { return area->transform().childCount(); };
  w.world.Step();
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 0) << "none in the first minInterval";
  w.world.StepSeconds(0.12);
  area->Add(engine::Vec3(0));
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 1) << "calls faster than minInterval are dropped";
  engine::Time::timeScale = 0;
  w.world.StepSeconds(1);
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 1) << "the interval runs on game time";
  engine::Time::timeScale = 1;
  w.world.StepSeconds(0.12);
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 2);
}

TEST_F(Hud, CountersFlashOnlyOnDecreaseAndCap) {
  auto* counter = Add<UIEnemyCounter>("Counter");
  auto* text = MakeBox(canvas, "Count", engine::Vec2(0), engine::Vec2(100))->gameObject().AddComponent<engine::ui::Text>();
  auto* pop = text->gameObject().AddComponent<TweenScale>();
  counter->text = text;
  auto* flash = counter->gameObject().AddComponent<TweenAlpha>();
  flash->startState = false;
  counter->fillRed = flash;
  w.world.Step();
  counter->SetCount(12);
  EXPECT_FALSE(flash->State()) << "raising the count shows it without a flash";
  EXPECT_EQ(text->GetText(), "12");
  for (int i = 0; i < 4; ++i) counter->SetCount(counter->Count() - 1);
  EXPECT_EQ(text->GetText(), "8");
  EXPECT_TRUE(flash->State());
  EXPECT_TRUE(pop->State());

  auto* mission = Add<UIMissionTarget>("Mission");
  mission->text = text;
  mission->mission = "Kill";
  mission->maxAmount = 10;
  mission->SetCurAmount(14);
  EXPECT_EQ(mission->CurAmount(), 10);
  EXPECT_EQ(text->GetText(), "Kill [10/10]");
}

TEST_F(Hud, PopTipsEnterOnePerIntervalAndThePushedOutRetire) {
  auto* tip = Add<UIPopTip>("Tips");
  tip->addTime = 0.1f;
  tip->timeStep = 0.05f;
  tip->stepInfos = {{0, 0.5f, {0, 0}, 5}, {1, 1, {0, 50}, 5}, {1, 1, {0, 100}, 5}, {0, 1, {0, 150}, 5}};
  // An item template built in code: a text with its three tweens.
  GameObject* proto = GameObject::Create("Tip Proto");
  proto->AddComponent<engine::ui::RectTransform>();
  proto->AddComponent<TweenAlpha>();
  proto->AddComponent<TweenScale>();
  proto->AddComponent<TweenPosition>();
  proto->AddComponent<UIPopTipItem>()->text = proto->AddComponent<engine::ui::Text>();
  tip->popTipItemPrefab = engine::Prefab(proto, "Proto");
  w.world.Step();

  for (int i = 0; i < 10; ++i) tip->AddPureText("msg " + std::to_string(i));
  w.world.StepSeconds(0.15);
  ASSERT_EQ(tip->ActiveItems().size(), 1u);
  EXPECT_EQ(tip->ActiveItems().front()->text->GetText(), "msg 0");
  w.world.StepSeconds(0.1);
  ASSERT_EQ(tip->ActiveItems().size(), 2u) << "one message enters per addTime, in posting order";
  EXPECT_EQ(tip->ActiveItems().back()->text->GetText(), "msg 1");
  // Entering takes a message to position 1 and moves the others on: with four positions
  // the third message pushes the first to the last one, where it retires to the pool.
  w.world.StepSeconds(0.1);
  ASSERT_EQ(tip->ActiveItems().size(), 2u);
  EXPECT_EQ(tip->IdleItems().size(), 1u);
  EXPECT_EQ(tip->ActiveItems().front()->text->GetText(), "msg 1");
  EXPECT_EQ(tip->ActiveItems().back()->text->GetText(), "msg 2");
  EXPECT_EQ(tip->Waiting(), 7u);

  tip->Clear();
  EXPECT_EQ(tip->Waiting(), 0u);
  EXPECT_TRUE(tip->ActiveItems().empty());
  tip->AddPureText();
  w.world.StepSeconds(0.15);
  ASSERT_EQ(tip->ActiveItems().size(), 1u);
  EXPECT_EQ(tip->ActiveItems().front()->text->GetText(), "TEXT");
  EXPECT_TRUE(tip->IdleItems().empty()) << "the idle item was reused";

  PopTipValue level;
  level.level = 3;
  tip->Add(PopTipType::Level, level);
  w.world.StepSeconds(0.15);
  EXPECT_EQ(tip->ActiveItems().back()->text->GetText(), "LEVEL 3 STARTS");
}

TEST_F(Hud, ClickRingFollowsEveryPressInsideTheArea) {
  auto* areaRect = MakeRect(canvas, "Area", engine::Vec2(0), engine::Vec2(1), engine::Vec2(0.5f), engine::Vec2(0),
                            engine::Vec2(0));
  auto* ringRect = MakeBox(&areaRect->gameObject(), "Ring", engine::Vec2(0), engine::Vec2(50));
  auto* ring = ringRect->gameObject().AddComponent<UIClickCircle>();
  ring->tweenAlpha = ringRect->gameObject().AddComponent<TweenAlpha>();
  auto* area = areaRect->gameObject().AddComponent<UIClickCircleArea>();
  area->clickCircle = ring;
  // A button on top takes the press; the ring still shows where it landed.
  auto* button = MakeBox(canvas, "Button", engine::Vec2(270, 480), engine::Vec2(200));
  AddImage(button);
  button->gameObject().AddComponent<engine::ui::Button>();
  w.world.Step(2);
  w.ClickAt({1080 * 0.75f, 1920 * 0.25f});
  w.world.Step(3);
  EXPECT_NEAR(ringRect->AnchoredPosition().x, 270, 2);
  EXPECT_NEAR(ringRect->AnchoredPosition().y, 480, 2);
  EXPECT_TRUE(ring->tweenAlpha->State());
}

}  // namespace
}  // namespace patroller
