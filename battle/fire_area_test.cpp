/*
 * Tests how presses, fire and health bars behave in a loaded battle scene. The fixture loads the
 * stage, puts a button on a canvas sorted above it, and drives scripted touches; the tests then
 * step the world and read the GameManager. Touch points count y from the bottom, while UI
 * rectangles and raycasts count it from the top, so points are flipped when they pass between the
 * two.
 */
#include <gtest/gtest.h>

#include "testing/game_world.h"
#include "battle/game_manager.h"
#include "engine/input/scripted_input.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "ui/ui_fire_area.h"
#include "ui/ui_game.h"
#include "ui/ui_hud.h"
#include "ui/ui_loading.h"
#include "engine/ui/rect_transform.h"

using namespace patroller;
using engine::Vec2;

namespace {
// A stage with its game canvas, and a button on a canvas above it, as the game page has.
struct FireAreaTest : ::testing::Test {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/testing/content"};
  GameManager* gm = nullptr;
  engine::ScriptedInput* in = nullptr;
  int clicks = 0;
  Vec2 button;  // the button's centre, screen pixels from the bottom-left

  FireAreaTest() {
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    // Read after a step, because the instance is set in the manager's Awake.
    gm = GameManager::instance.Get();
    in = &game.input();
    using namespace engine::ui;
    engine::GameObject* hud = engine::GameObject::Create("HUD");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>()->SetSortOrder(1);
    engine::GameObject* b = engine::GameObject::Create("Weapon Slot", &hud->transform());
    auto* rt = b->AddComponent<RectTransform>();
    // Anchors and pivot share the bottom-right corner, so the button sits 40 units in from both
    // edges.
    rt->SetAnchorMin({1, 0});
    rt->SetAnchorMax({1, 0});
    rt->SetPivot({1, 0});
    rt->SetAnchoredPosition({-40, 40});
    rt->SetSizeDelta({200, 200});
    b->AddComponent<Image>();
    b->AddComponent<Button>()->OnClick().AddListener([this] { ++clicks; });
    game.Step(1);
    Rect r = rt->ScreenRect();
    // ScreenRect measures y from the top, so the centre is flipped into touch coordinates.
    button = {r.Center().x, static_cast<float>(engine::Screen::height) - r.Center().y};
  }
  // Well to the left of and above the button, so a press here misses it.
  Vec2 Empty() const { return {engine::Screen::width * 0.3f, engine::Screen::height * 0.6f}; }
};
}  // namespace

TEST_F(FireAreaTest, TheShippedStageHasItsFireAreaUnderEverything) {
  ASSERT_NE(gm, nullptr);
  auto* ui = engine::ui::UiSystem::Get();
  engine::GameObject* hit = ui->Raycast({Empty().x, engine::Screen::height - Empty().y});
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit->GetComponent<UIFireArea>(), nullptr);
}

TEST_F(FireAreaTest, APressOnAButtonNeverFiresAPressOnTheAreaDoes) {
  in->TouchDown(1, button);
  game.Step(2);
  EXPECT_FALSE(gm->IsFiring());
  in->TouchUp(1, button);
  game.Step(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(gm->IsFiring());
  // The shot count also catches a shot that began and ended between the two checks.
  EXPECT_EQ(gm->shotCount, 0);

  in->TouchDown(1, Empty());
  game.Step(2);
  EXPECT_TRUE(gm->IsFiring());
  in->TouchUp(1, Empty());
  game.Step(1);
  EXPECT_FALSE(gm->IsFiring());
  EXPECT_GT(gm->shotCount, 0);
}

TEST_F(FireAreaTest, TheAimFollowsThePointerThatPressedTheArea) {
  // The move is large enough that an aim left at the first point would fail the comparison.
  const Vec2 a = Empty(), b = a + Vec2(120, -80);
  in->TouchDown(1, a);
  in->Wait();
  in->TouchMove(1, b);
  game.Step(3);
  EXPECT_TRUE(gm->IsFiring());
  EXPECT_EQ(gm->AimScreenPoint(), b);
  // A second finger taps the weapon slot: the aim and the fire stay with the first.
  in->TouchDown(2, button);
  in->Wait();
  in->TouchUp(2, button);
  game.Step(3);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(gm->IsFiring());
  EXPECT_EQ(gm->AimScreenPoint(), b);
  // The window loses focus: fire stops with the captured pointer.
  in->CancelAll();
  game.Step(2);
  EXPECT_FALSE(gm->IsFiring());
}

TEST_F(FireAreaTest, AHealthBarFollowsItsTargetOnlyWhileItShows) {
  UIGame* ui = UIGame::instance.Get();
  ASSERT_TRUE(ui && ui->areaHealthBar);
  engine::Transform& area = ui->areaHealthBar->transform();
  ASSERT_GT(area.childCount(), 0) << "the fixture's vehicles carry bars";
  engine::GameObject& barObject = area.GetChild(0)->gameObject();
  auto* anchor = barObject.GetComponent<UISceneAnchor>();
  auto* bar = barObject.GetComponent<UIHealthBar>();
  ASSERT_TRUE(anchor && bar && anchor->target);
  engine::Transform& target = *anchor->target;
  // The position before the target moves is the reference for both checks below.
  const Vec2 placed = anchor->UiPos();
  target.SetPosition(target.position() + engine::Vec3(20, 0, 0));
  game.Step(2);
  EXPECT_EQ(anchor->UiPos(), placed) << "a bar nobody can see stays";
  // The target does not move again, so any change from here on comes from the bar being shown.
  bar->SetIsShowed(true);
  game.Step(2);
  EXPECT_GT(glm::length(anchor->UiPos() - placed), 10.f) << "a bar that shows is over its target again";
  // The anchor's computed position must also have reached the bar's rectangle.
  EXPECT_EQ(engine::ui::RectTransform::Of(barObject)->AnchoredPosition(), anchor->UiPos());
}
