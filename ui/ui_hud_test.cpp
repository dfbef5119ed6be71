/*
 * Checks the battle widgets, the message queue and the level map by building them in code on a
 * test canvas, stepping a simulated world and reading back state, text, colours and positions. The
 * Hud fixture supplies the world, the tweens and the content system; LevelMap extends it with an
 * in-memory store and two made-up levels. A test usually wires its references first, then steps
 * the world so that Start runs, and only then acts. Time moves only through the step calls, so the
 * expected moments follow from the intervals each test sets. The time scale, current store and
 * level position are shared global state, which the fixtures put back when they end.
 */
#include "ui/ui_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/register.h"
#include "engine/content/content_system.h"
#include "engine/content/prefab.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_test_scene.h"
#include "engine/ui/widgets.h"
#include "tween/tween_components.h"
#include "ui/ui_level.h"
#include "ui/ui_pop_tip.h"
#include "battle/data_manager.h"
#include "battle/global_data.h"
#include "battle/level_data.h"
#include "battle/stage_data.h"
#include "engine/store/store.h"
#include "engine/ui/sprite.h"
#include "progression/level_manager.h"

namespace patroller {
namespace {

using namespace engine::ui::testing;
using engine::GameObject;

// Members are built in declaration order, so the world exists before the canvas is made in it.
// Tests that need more state derive from this fixture.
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
  // One test stops game time. The scale is global, so it is restored here even if that test ends
  // early, and the next one does not start frozen.
  ~Hud() override { engine::Time::timeScale = 1; }
  template <class T>
  T* Add(const std::string& name) {
    // Gives the component a 100 by 100 box of its own on the canvas, for tests where size and
    // place do not matter.
    return MakeBox(canvas, name, engine::Vec2(0), engine::Vec2(100))->gameObject().AddComponent<T>();
  }
};

// Covers three things in turn: the clamp and trail of SetValue, the width that leaves the height
// at 35, and the hide countdown restarted by a second hit.
TEST_F(Hud, HealthBarClampsTrailsAndHidesAfterTheLastHit) {
  auto* rt = MakeBox(canvas, "Bar", engine::Vec2(0), engine::Vec2(300, 35));
  auto* slider = rt->gameObject().AddComponent<engine::ui::Slider>();
  slider->SetValue(1);
  auto* fade = rt->gameObject().AddComponent<TweenAlpha>();
  auto* white =
      MakeBox(canvas, "White", engine::Vec2(0), engine::Vec2(300, 35))->gameObject().AddComponent<engine::ui::Slider>();
  auto* bar = rt->gameObject().AddComponent<UIHealthBar>();
  bar->sliderWhite = white;
  w.world.Step();

  // 1.3 is stored as 1, and that stored 1 is what the trail shows once the next call brings the
  // value down to 0.4.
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
  // 1.9 s after the second hit is still inside showTime, though 3.4 s have passed since the first.
  // The next 0.2 s bring it to 2.1 s, just past the limit.
  w.world.StepSeconds(1.9);
  EXPECT_TRUE(bar->IsShowed());
  w.world.StepSeconds(0.2);
  EXPECT_FALSE(bar->IsShowed());
  EXPECT_FALSE(fade->State());
}

// Uses a bare template with no tweens, so nothing removes the markers and the child count equals
// the number of calls that got through.
TEST_F(Hud, HitMarkersAreRateLimitedOnGameTime) {
  auto* area = Add<UIHitMarkerArea>("Markers");
  area->minInterval = 0.1f;
  GameObject* proto = GameObject::Create("Marker Proto");
  proto->AddComponent<engine::ui::RectTransform>();
  proto->AddComponent<UIHitMarker>();
  area->hitHintPrefab = engine::Prefab(proto, "Marker Proto");
  auto count = [&] { return area->transform().childCount(); };
  w.world.Step();
  // A single step has advanced the timer by less than 0.1 s, so this call is dropped.
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 0) << "none in the first minInterval";
  // 0.12 s is a little over minInterval, so the first of the two calls passes. It resets the
  // timer, and the second, with no step in between, is dropped.
  w.world.StepSeconds(0.12);
  area->Add(engine::Vec3(0));
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 1) << "calls faster than minInterval are dropped";
  // With the scale at 0 a full second of stepping adds nothing to the timer, so the area is still
  // waiting.
  engine::Time::timeScale = 0;
  w.world.StepSeconds(1);
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 1) << "the interval runs on game time";
  engine::Time::timeScale = 1;
  w.world.StepSeconds(0.12);
  area->Add(engine::Vec3(0));
  EXPECT_EQ(count(), 2);
}

// Uses the real content template, as the fading and self-removal checked here come with it and not
// with the area.
TEST_F(Hud, EachHitMarkerIsItsOwnAndGoesOnceFaded) {
  auto* area = Add<UIHitMarkerArea>("Markers");
  area->minInterval = 0.1f;
  area->hitHintPrefab = engine::Resources::Load("PF UI Hit Marker");
  ASSERT_TRUE(area->hitHintPrefab);
  // Reads the opacity of one marker through the canvas group on that child, so a value shared
  // between copies would show up.
  auto alpha = [&](int i) {
    return area->transform().GetChild(i)->gameObject().GetComponent<engine::ui::CanvasGroup>()->Alpha();
  };
  w.world.StepSeconds(0.12);
  area->Add(engine::Vec3(0));
  // The second marker enters while the first is still alive, which is what makes the count of two
  // possible.
  w.world.StepSeconds(0.12);
  area->Add(engine::Vec3(0));
  ASSERT_EQ(area->transform().childCount(), 2);
  // 0.6 s outlasts both fades, although the markers began 0.12 s apart. It also refills the
  // interval, so the next Add passes at once.
  w.world.StepSeconds(0.6);
  EXPECT_EQ(area->transform().childCount(), 0) << "a faded marker removes itself";
  // The next hit makes a new one, played from the start.
  area->Add(engine::Vec3(0));
  ASSERT_EQ(area->transform().childCount(), 1);
  w.world.StepSeconds(0.04);
  // Only 0.04 s in, the new marker must already be more than half visible; one that took over the
  // finished state of the earlier two would fail here.
  EXPECT_GT(alpha(0), 0.5f);
}

TEST_F(Hud, CountersFlashOnlyOnDecreaseAndCap) {
  auto* counter = Add<UIEnemyCounter>("Counter");
  auto* text =
      MakeBox(canvas, "Count", engine::Vec2(0), engine::Vec2(100))->gameObject().AddComponent<engine::ui::Text>();
  auto* pop = text->gameObject().AddComponent<TweenScale>();
  counter->text = text;
  auto* flash = counter->gameObject().AddComponent<TweenAlpha>();
  // Set before the first step so that the tween begins in its out state; otherwise the later check
  // for no flash would prove nothing.
  flash->startState = false;
  counter->fillRed = flash;
  w.world.Step();
  // The counter starts at 0, so 12 counts as a rise.
  counter->SetCount(12);
  EXPECT_FALSE(flash->State()) << "raising the count shows it without a flash";
  EXPECT_EQ(text->GetText(), "12");
  // Four single drops in a row, 12 to 8, with no step between them, so each one restarts the flash
  // of the one before.
  for (int i = 0; i < 4; ++i) counter->SetCount(counter->Count() - 1);
  EXPECT_EQ(text->GetText(), "8");
  EXPECT_TRUE(flash->State());
  EXPECT_TRUE(pop->State());

  auto* mission = Add<UIMissionTarget>("Mission");
  // Borrows the counter's text object, which is free now that the counter checks are done.
  mission->text = text;
  mission->mission = "Kill";
  mission->maxAmount = 10;
  mission->SetCurAmount(14);
  EXPECT_EQ(mission->CurAmount(), 10);
  EXPECT_EQ(text->GetText(), "Kill [10/10]");
}

TEST_F(Hud, PopTipsEnterOnePerIntervalAndThePushedOutRetire) {
  auto* tip = Add<UIPopTip>("Tips");
  // One message enters every 0.1 s, and the four steps below stand for positions 0 to 3. The waits
  // in this test end midway between two entries, so small timing differences do not change the
  // counts.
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

  // All ten are posted at once, so it is the queue and not the caller that spaces them out.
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
  // Ten posted less three entered leaves seven.
  EXPECT_EQ(tip->Waiting(), 7u);

  tip->Clear();
  EXPECT_EQ(tip->Waiting(), 0u);
  EXPECT_TRUE(tip->ActiveItems().empty());
  // Called without a text, the message falls back to TEXT.
  tip->AddPureText();
  w.world.StepSeconds(0.15);
  ASSERT_EQ(tip->ActiveItems().size(), 1u);
  EXPECT_EQ(tip->ActiveItems().front()->text->GetText(), "TEXT");
  EXPECT_TRUE(tip->IdleItems().empty()) << "the idle item was reused";

  PopTipValue level;
  level.level = 3;
  tip->Add(PopTipType::Level, level);
  // The level number is printed as given, 3 for 3, unlike the area label on the level map, which
  // adds 1 to an index.
  w.world.StepSeconds(0.15);
  EXPECT_EQ(tip->ActiveItems().back()->text->GetText(), "LEVEL 3 STARTS");
}

// The area is stretched over the whole canvas, so positions inside it are measured from the canvas
// centre.
TEST_F(Hud, ClickRingFollowsEveryPressInsideTheArea) {
  auto* areaRect =
      MakeRect(canvas, "Area", engine::Vec2(0), engine::Vec2(1), engine::Vec2(0.5f), engine::Vec2(0), engine::Vec2(0));
  auto* ringRect = MakeBox(&areaRect->gameObject(), "Ring", engine::Vec2(0), engine::Vec2(50));
  auto* ring = ringRect->gameObject().AddComponent<UIClickCircle>();
  ring->tweenAlpha = ringRect->gameObject().AddComponent<TweenAlpha>();
  auto* area = areaRect->gameObject().AddComponent<UIClickCircleArea>();
  area->clickCircle = ring;
  // A button on top takes the press; the ring still shows where it landed.
  auto* button = MakeBox(canvas, "Button", engine::Vec2(270, 480), engine::Vec2(200));
  AddImage(button);
  button->gameObject().AddComponent<engine::ui::Button>();
  // Lets Start register the press listener before the click is sent.
  w.world.Step(2);
  // A click three quarters across and one quarter down a 1080 by 1920 screen is 270 right of the
  // centre and 480 above it, right on the button. Screen y counts down from the top while the
  // anchored position counts up.
  w.ClickAt({1080 * 0.75f, 1920 * 0.25f});
  w.world.Step(3);
  EXPECT_NEAR(ringRect->AnchoredPosition().x, 270, 2);
  EXPECT_NEAR(ringRect->AnchoredPosition().y, 480, 2);
  EXPECT_TRUE(ring->tweenAlpha->State());
}

}  // namespace
}  // namespace patroller

namespace patroller {
namespace {

// The level map and the area markers read the stored level position.
struct LevelMap : Hud {
  std::unique_ptr<engine::Store> store = engine::Store::OpenInMemory();
  GlobalData global;
  // The first level has five stages with a reward third and a boss last, the second has two, and
  // an index past them means endless play. The store is made current and the levels are in place
  // before the level manager is reset.
  LevelMap() {
    engine::Store::SetCurrent(store.get());
    auto stage = [](const char* name, StageData::StageType t) {
      StageData s;
      s.name = name;
      s.scene = std::string("SC ") + name;
      s.Type = t;
      return s;
    };
    using T = StageData::StageType;
    global.Levels = {LevelData({stage("a", T::normal), stage("b", T::normal), stage("c", T::reward),
                                stage("d", T::normal), stage("e", T::boss)}),
                     LevelData({stage("f", T::normal), stage("g", T::boss)})};
    // The data manager is given a pointer to the fixture's own data, so global has to stay alive
    // as long as the manager is used.
    GameObject::Create("SYS Data Manager")->AddComponent<DataManager>()->globalData = &global;
    LevelManager::Reset();
  }
  // The level manager and the current store are global, so both are let go here, before the store
  // member itself is destroyed.
  ~LevelMap() override {
    LevelManager::Reset();
    engine::Store::SetCurrent(nullptr);
  }
  // Writes the position as saved data, then drops what the level manager holds and has it read the
  // store again. Call it before the map is stepped, since Start reads the position once.
  void At(int level, int stage) {
    store->SetInt("currentLevelId", level);
    store->SetInt("currentStageId", stage);
    LevelManager::Reset();
    LevelManager::Init();
  }
  // A map built in code: markers are copies of a prototype with its own image.
  UIHomeLevel* Map() {
    GameObject* proto = GameObject::Create("Marker");
    proto->AddComponent<engine::ui::RectTransform>();
    auto* item = proto->AddComponent<UILevelItem>();
    item->image = proto->AddComponent<engine::ui::Image>();
    item->passSprite = &pass;
    item->noPassSprite = &idle;
    auto* rt = MakeBox(canvas, "Map", engine::Vec2(0), engine::Vec2(600, 100));
    auto* row = MakeBox(&rt->gameObject(), "Row", engine::Vec2(0), engine::Vec2(600, 100));
    auto* boss = MakeBox(&rt->gameObject(), "Boss", engine::Vec2(0), engine::Vec2(100));
    auto* bossLabel = MakeBox(&boss->gameObject(), "Label", engine::Vec2(0), engine::Vec2(100));
    bossLabel->gameObject().AddComponent<engine::ui::Text>();
    auto* endless = MakeBox(&rt->gameObject(), "Endless", engine::Vec2(0), engine::Vec2(100));
    // Begins hidden, so the endless test can tell that Start switched it on.
    endless->gameObject().SetActive(false);
    auto* map = rt->gameObject().AddComponent<UIHomeLevel>();
    // Normal and reward stages share one template here, so these tests do not tell the two kinds
    // apart.
    map->normalItem = engine::Prefab(proto, "Marker");
    map->rewardItem = engine::Prefab(proto, "Marker");
    map->itemsTransform = &row->transform();
    map->levelsObject = &row->gameObject();
    map->bossImageObject = &boss->gameObject();
    map->endlessInfo = &endless->gameObject();
    return map;
  }
  // Returns the markers in child order, which is stage order because Start adds them one after
  // another.
  std::vector<UILevelItem*> Markers(UIHomeLevel& map) {
    std::vector<UILevelItem*> out;
    for (int i = 0; i < map.itemsTransform->childCount(); ++i)
      out.push_back(map.itemsTransform->GetChild(i)->gameObject().GetComponent<UILevelItem>());
    return out;
  }
  // Two distinct sprites whose addresses alone tell a passed marker from one that is not.
  engine::ui::Sprite pass, idle;
};

TEST_F(LevelMap, MarksPassedStagesPulsesTheCurrentOneAndNamesTheArea) {
  // Stage index 3 is the fourth stage, so the three before it are passed and the fourth is
  // current.
  At(0, 3);
  UIHomeLevel* map = Map();
  w.world.Step(2);
  auto markers = Markers(*map);
  ASSERT_EQ(markers.size(), 4u) << "no marker for the boss stage";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(markers[static_cast<size_t>(i)]->image->GetSprite(), &pass) << i;
  EXPECT_EQ(markers[3]->image->GetSprite(), &idle);
  ASSERT_EQ(map->CurrentItem(), markers[3]);
  w.world.StepSeconds(0.5);
  const engine::Color white(1, 1, 1, 1);
  EXPECT_EQ(markers[0]->image->GetColor(), white);
  const engine::Color mid = markers[3]->image->GetColor();
  // The pulse runs from white to (1, 113/255, 0) in 1 s. At the half-way point green is about 0.72
  // and blue 0.5; the tolerance allows for the steps already taken.
  EXPECT_NEAR(mid.g, 1 - 0.5f * (1 - 113.f / 255.f), 0.03f) << "half-way to orange after 0.5 s";
  EXPECT_NEAR(mid.b, 0.5f, 0.03f);
  EXPECT_EQ(map->bossImageObject->GetComponentInChildren<engine::ui::Text>()->GetText(), "Area 1");
}

TEST_F(LevelMap, OnTheBossStageEveryMarkerIsPassedAndNonePulses) {
  // Stage index 4 is the boss. The four others lie below it, and since the boss gets no marker
  // there is nothing to pulse.
  At(0, 4);
  UIHomeLevel* map = Map();
  w.world.Step(2);
  for (UILevelItem* m : Markers(*map)) EXPECT_EQ(m->image->GetSprite(), &pass);
  EXPECT_EQ(map->CurrentItem(), nullptr);
}

TEST_F(LevelMap, EndlessPlayShowsOnlyTheNotice) {
  // Only levels 0 and 1 exist, so level 9 has no current stage and the map takes its endless
  // branch.
  At(9, 0);
  UIHomeLevel* map = Map();
  w.world.Step(2);
  EXPECT_FALSE(map->levelsObject->IsActiveSelf());
  EXPECT_FALSE(map->bossImageObject->IsActiveSelf());
  EXPECT_TRUE(map->endlessInfo->IsActiveSelf());
}

TEST_F(LevelMap, AreaMarkersColourPassedCurrentAndLaterAreas) {
  // With area 1 as the current one, the three cases fall before it, on it and after it.
  At(1, 0);
  struct Case {
    int level;
    engine::Color text, image;
  } cases[] = {
      {0, {0, 1, 0, 1}, {0, 1, 0, 100.f / 255.f}},
      {1, {1, 0, 0, 1}, {1, 0, 0, 100.f / 255.f}},
      {2, {0.2f, 0.3f, 0.4f, 1}, {0.5f, 0.5f, 0.5f, 1}},  // ahead: the editor's colours
  };
  for (const Case& c : cases) {
    auto* rt = MakeBox(canvas, "Area", engine::Vec2(0), engine::Vec2(100));
    auto* img = rt->gameObject().AddComponent<engine::ui::Image>();
    // Both colours start at values that neither branch writes, so the last case can show they were
    // left alone.
    img->SetColor({0.5f, 0.5f, 0.5f, 1});
    auto* label = MakeBox(&rt->gameObject(), "Label", engine::Vec2(0), engine::Vec2(100))
                      ->gameObject()
                      .AddComponent<engine::ui::Text>();
    label->SetColor({0.2f, 0.3f, 0.4f, 1});
    auto* area = rt->gameObject().AddComponent<UIMapArea>();
    area->level = c.level;
    area->areaImage = img;
    area->areaText = label;
    // The fields are all set by now; this step runs Start, which reads them once.
    w.world.Step();
    EXPECT_EQ(label->GetColor(), c.text) << c.level;
    EXPECT_EQ(img->GetColor(), c.image) << c.level;
  }
}

}  // namespace
}  // namespace patroller
