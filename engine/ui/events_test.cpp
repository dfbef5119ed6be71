/*
 * Drives the interface through scripted input and checks which objects hear which events, what the
 * widgets do with them and what geometry comes out. Each test builds its own world. Pointer tests
 * write out clicks or touches first and then call Step to play them, so results are read only
 * after the Step. Drawing tests either paint one image straight into a draw list or ask the layout
 * for the whole list, then compare vertices with sizes worked out by hand.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/registry.h"
#include "engine/ui/layout.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_test_scene.h"
#include "engine/ui/widgets.h"

namespace engine::ui {
namespace {
using namespace testing;

// Records what reaches it.
class Recorder final : public Component,
                       public IPointerEnterHandler,
                       public IPointerExitHandler,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler,
                       public IDragHandler {
 public:
  std::vector<std::string> log;
  // Kept apart from the log, so that the order of events and the click numbers can be compared
  // separately.
  std::vector<int> clickCounts;
  std::vector<Vec2> drags;
  void OnPointerEnter(const PointerEventData&) override { log.push_back("enter"); }
  void OnPointerExit(const PointerEventData&) override { log.push_back("exit"); }
  void OnPointerDown(const PointerEventData&) override { log.push_back("down"); }
  // A release and a cancellation arrive through the same handler; only the canceled flag tells
  // them apart.
  void OnPointerUp(const PointerEventData& e) override { log.push_back(e.canceled ? "cancel" : "up"); }
  void OnPointerClick(const PointerEventData& e) override {
    log.push_back("click");
    clickCounts.push_back(e.clickCount);
  }
  // Drags stay out of the log, so the event sequences below do not depend on how many moves were
  // sent. The position has its origin at the bottom left, which is why the tests compare it with
  // Input(...).
  void OnDrag(const PointerEventData& e) override { drags.push_back(e.position); }
};

using Log = std::vector<std::string>;

// Three boxes around one centre on two canvases. From the centre Back reaches 300 px, Front 200
// and Top 100, so the distance to the side chooses which of them lie under a press. Members are
// built in declaration order: the canvases have to stand before the boxes that use them as
// parents.
struct Scene {
  UiWorld w;
  GameObject* low = MakeCanvas("Low", 0);
  GameObject* high = MakeCanvas("High", 5);
  // Built before `low` in hierarchy order but on the higher canvas.
  Image* back = AddImage(MakeBox(low, "Back", {0, 0}, {600, 600}));
  Image* front = AddImage(MakeBox(low, "Front", {0, 0}, {400, 400}));
  Image* top = AddImage(MakeBox(high, "Top", {0, 0}, {200, 200}));
  // Reuses a recorder that is already there, so repeated calls for one image share a single log.
  Recorder* Rec(Image* i) {
    auto* r = i->GetComponent<Recorder>();
    return r ? r : i->gameObject().AddComponent<Recorder>();
  }
};

TEST(UiEvents, TopmostTargetTakesThePress) {
  // Centre of a 1080 x 1920 screen; 150 px right of it only Back and Front lie, 290 px
  // only Back.
  const Vec2 centre{540, 960}, side{540 + 150, 960}, rim{540 + 290, 960};
  struct Case {
    const char* name;
    std::function<void(Scene&)> setup;
    Vec2 at;
    const char* expected;  // object name or "" for none
  } cases[] = {
      {"higher canvas wins", [](Scene&) {}, centre, "Top"},
      {"later sibling wins", [](Scene&) {}, side, "Front"},
      {"only the back is there", [](Scene&) {}, rim, "Back"},
      {"sort order beats hierarchy order", [](Scene& s) { s.low->GetComponent<Canvas>()->SetSortOrder(10); }, centre,
       "Front"},
      {"not a raycast target", [](Scene& s) { s.top->SetRaycastTarget(false); }, centre, "Front"},
      {"inactive", [](Scene& s) { s.top->gameObject().SetActive(false); }, centre, "Front"},
      {"disabled graphic", [](Scene& s) { s.top->SetEnabled(false); }, centre, "Front"},
      {"group that does not block", [](Scene& s) { s.high->AddComponent<CanvasGroup>()->SetBlocksPointer(false); },
       centre, "Front"},
      {"uninteractable group still blocks",
       [](Scene& s) { s.high->AddComponent<CanvasGroup>()->SetInteractable(false); }, centre, "Top"},
      {"transparent image still takes it", [](Scene& s) { s.top->SetColor(Color::Clear()); }, centre, "Top"},
      {"outside every widget", [](Scene&) {}, {10, 10}, ""},
  };
  // Every case gets a fresh Scene, since setup changes it for good.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    c.setup(s);
    // None of the three images is an ancestor of another, so a press cannot bubble from one
    // recorder to the next and each log speaks for its own image.
    Recorder* recs[] = {s.Rec(s.back), s.Rec(s.front), s.Rec(s.top)};
    s.w.ClickAt(c.at);
    s.w.world.Step(2);
    // Names are joined, so a press that reached two recorders would give a string that matches no
    // expected name.
    std::string got;
    for (Recorder* r : recs)
      if (!r->log.empty() && r->log[1] == "down") got += r->name();
    EXPECT_EQ(got, c.expected);
    for (Recorder* r : recs) {
      if (r->name() == std::string(c.expected)) {
        EXPECT_EQ(r->log, (Log{"enter", "down", "up", "click"}));  // the mouse stays over it
      }
    }
  }
}

// A press after another keeps the node list when nothing it holds changed: every change
// below must still reach the next press, and a moved object that no press can land on is
// not laid out for one.
TEST(UiEvents, ChangesAfterAPressReachTheNextOne) {
  // On the first press both points have a known answer: Top at the centre, Front 150 px to the
  // side.
  const Vec2 centre{540, 960}, side{540 + 150, 960};
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    Vec2 at;
    const char* expected;
  } cases[] = {
      {"nothing", [](Scene&) {}, centre, "Top"},
      {"a new widget over it",
       [](Scene& s) {
         // It comes after Top on the same canvas, so it is the later sibling and wins, though it
         // is only 50 px wide.
         AddImage(MakeBox(s.high, "New", {0, 0}, {50, 50}));
       },
       centre, "New"},
      {"a graphic added to an empty box",
       [](Scene& s) { s.high->transform().Find("Empty")->gameObject().AddComponent<Image>(); }, centre, "Empty"},
      {"destroyed", [](Scene& s) { Destroy(&s.top->gameObject()); }, centre, "Front"},
      {"inactive", [](Scene& s) { s.top->gameObject().SetActive(false); }, centre, "Front"},
      {"disabled graphic", [](Scene& s) { s.top->SetEnabled(false); }, centre, "Front"},
      {"a group that stops blocking", [](Scene& s) { s.high->AddComponent<CanvasGroup>()->SetBlocksPointer(false); },
       centre, "Front"},
      {"sort order", [](Scene& s) { s.low->GetComponent<Canvas>()->SetSortOrder(10); }, centre, "Front"},
      {"moved away",
       [](Scene& s) {
         // Top now spans 300 to 500 px right of the centre, so the centre is left to Front.
         s.top->GetComponent<RectTransform>()->SetAnchoredPosition({400, 0});
       },
       centre, "Front"},
      {"scaled up",
       [](Scene& s) {
         // Three times 200 is 600 px, which reaches 300 px from the centre and so covers the point
         // at 150, where Front took presses before.
         s.top->transform().SetLocalScale({3, 3, 1});
       },
       side, "Top"},
      {"moved to the other canvas", [](Scene& s) { s.front->transform().SetParent(&s.high->transform(), false); },
       centre, "Front"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    MakeBox(s.high, "Empty", {0, 0}, {20, 20});  // no graphic: nothing takes a press there yet
    RectTransform* bar = MakeBox(s.low, "Bar", {0, 300}, {100, 10});  // drawn, never pressed
    AddImage(bar)->SetRaycastTarget(false);
    std::vector<std::string> pressed;
    // A press that lands on nothing is recorded as an empty name, so the count of presses stays
    // right in either case.
    s.w.ui->AddPressListener(
        [&](const PointerEventData& d) { pressed.push_back(d.pressTarget ? d.pressTarget->name : ""); });
    // The first press comes before the change, so that there is an earlier node list which the
    // change has to outdate.
    s.w.ClickAt(centre);
    s.w.world.Step(2);
    c.change(s);
    // Moves in every case, right before the second press, so its rectangle is out of date when
    // that press is resolved.
    bar->SetAnchoredPosition({0, 310});
    s.w.world.Step();
    s.w.ClickAt(c.at);
    s.w.world.Step(2);
    // Stops here on a wrong count, because the next lines index both entries.
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0], "Top");
    EXPECT_EQ(pressed[1], c.expected);
    // Only this case can demand that the bar is still dirty: with no other change there is no
    // reason to lay it out, whereas the other changes may bring on a wider layout.
    if (std::string(c.name) == "nothing") {
      EXPECT_TRUE(bar->IsDirty()) << "laid out for a press it cannot take";
    }
  }
}

TEST(UiEvents, CaptureKeepsThePressUntilRelease) {
  Scene s;
  Recorder* front = s.Rec(s.front);
  Recorder* top = s.Rec(s.top);
  // Pressed on Front, dragged across Top, released there: no click anywhere; Front
  // hears the drag and the release, Top only the pointer passing over it.
  s.w.in->TouchDown(7, s.w.Input({540 + 150, 960}));
  // Each Wait keeps the next touch change apart from the one before, so the press, the move and
  // the release are seen one after another.
  s.w.in->Wait();
  s.w.in->TouchMove(7, s.w.Input({540, 960}));
  s.w.in->Wait();
  s.w.in->TouchUp(7, s.w.Input({540, 960}));
  s.w.world.Step(4);
  // The exit comes from the finger leaving Front for Top, yet the release still goes to Front,
  // which captured the press. No click follows, because the finger was lifted over another object.
  EXPECT_EQ(front->log, (Log{"enter", "down", "exit", "up"}));
  EXPECT_EQ(top->log, (Log{"enter", "exit"}));
  // One move makes one drag; the release at the same position adds none.
  ASSERT_EQ(front->drags.size(), 1u);
  EXPECT_EQ(front->drags[0], s.w.Input({540, 960}));
  // Out and back before the release still clicks.
  front->log.clear();
  // This time the pointer is the mouse. It leaves for a corner where no box lies and comes back
  // before the button is let go.
  s.w.in->SetPointer(s.w.Input({540 + 150, 960}));
  s.w.in->Press();
  s.w.in->Wait();
  s.w.in->SetPointer(s.w.Input({5, 5}));
  s.w.in->Wait();
  s.w.in->SetPointer(s.w.Input({540 + 150, 960}));
  s.w.in->Wait();
  s.w.in->Release();
  s.w.world.Step(5);
  // The release is over Front again, so the click counts despite the exit in between. There is no
  // closing exit, since the mouse stays where it is after the release.
  EXPECT_EQ(front->log, (Log{"enter", "down", "exit", "enter", "up", "click"}));
}

TEST(UiEvents, DoubleClickCountsTwoAndFocusLossCancels) {
  Scene s;
  Recorder* top = s.Rec(s.top);
  s.w.ClickAt({540, 960});
  s.w.in->Wait(2);
  // The second click lies 5 px across and 2 px down from the first; a shift this small must still
  // count as a double click.
  s.w.ClickAt({545, 962});
  s.w.world.Step(6);
  EXPECT_EQ(top->clickCounts, (std::vector<int>{1, 2}));
  // A held press that loses the window's focus ends without a click.
  top->log.clear();
  s.w.in->TouchDown(3, s.w.Input({540, 960}));
  s.w.in->Wait();
  // Takes the pointer away with no TouchUp, as losing the window's focus would.
  s.w.in->CancelAll();
  s.w.world.Step(3);
  // OnPointerUp still runs, with canceled set, so a widget can drop its pressed state; the click
  // is left out.
  EXPECT_EQ(top->log, (Log{"enter", "down", "cancel", "exit"}));
  EXPECT_EQ(s.w.ui->CapturedBy(0), nullptr);
}

TEST(UiEvents, EventsBubbleToTheNearestHandler) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* button = MakeBox(canvas, "Button", {0, 0}, {300, 100});
  AddImage(button);
  auto* b = button->gameObject().AddComponent<Button>();
  int clicks = 0;
  // The count is captured by reference and lives in this test along with the world, so the
  // listener can raise it during Step.
  b->OnClick().AddListener([&] { ++clicks; });
  // The label covers the button and is a target itself, with no handler of its own.
  Image* label = AddImage(MakeRect(&button->gameObject(), "Label", Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {0, 0}));
  // The press hits Label first. It has no handler, so the event climbs to its parent, the Button,
  // and the count goes up once.
  w.ClickAt({540, 960});
  w.world.Step(2);
  EXPECT_EQ(clicks, 1);
  // Disabled look and no click while uninteractable (through a group above).
  canvas->AddComponent<CanvasGroup>()->SetInteractable(false);
  // The same spot is clicked again, so the only difference from the first click is the group on
  // the canvas.
  w.ClickAt({540, 960});
  w.world.Step(2);
  EXPECT_EQ(clicks, 1);
  // The tint shows that the button noticed the group above it, though its own interactable setting
  // was not touched.
  EXPECT_EQ(button->GetComponent<Image>()->Tint(), b->DisabledColor());
  (void)label;
}

// Two fingers are held at once on different boxes, and their events must not mix. Finger 2 goes
// down later and up earlier, so its whole gesture lies inside that of finger 1.
TEST(UiEvents, TwoFingersKeepTheirOwnTargets) {
  Scene s;
  Recorder* back = s.Rec(s.back);
  Recorder* top = s.Rec(s.top);
  s.w.in->TouchDown(1, s.w.Input({540 + 290, 960}));  // on Back
  s.w.in->Wait();
  s.w.in->TouchDown(2, s.w.Input({540, 960}));  // on Top
  s.w.in->Wait();
  // No Wait stands between this move and the release, so both can fall in one step; the drag has
  // to be delivered all the same.
  s.w.in->TouchMove(2, s.w.Input({545, 965}));
  s.w.in->TouchUp(2, s.w.Input({545, 965}));
  s.w.in->Wait();
  // Still 280 px from the centre and so outside Front, which reaches only 200: the release is over
  // Back and gives a click.
  s.w.in->TouchMove(1, s.w.Input({540 + 280, 950}));
  s.w.in->Wait();
  s.w.in->TouchUp(1, s.w.Input({540 + 280, 950}));
  s.w.world.Step(6);
  // Unlike the mouse, a lifted finger is over nothing any more, so both logs end with an exit.
  EXPECT_EQ(top->log, (Log{"enter", "down", "up", "click", "exit"}));
  EXPECT_EQ(back->log, (Log{"enter", "down", "up", "click", "exit"}));
  // Each box hears only the movement of the finger that pressed it.
  EXPECT_EQ(top->drags, (std::vector<Vec2>{s.w.Input({545, 965})}));
  EXPECT_EQ(back->drags, (std::vector<Vec2>{s.w.Input({540 + 280, 950})}));
}

TEST(UiEvents, EscapeGoesToTheNewestBackListener) {
  UiWorld w;
  std::vector<int> calls;
  // The oldest listener is the one that returns true. The two added after it return false, which
  // passes the key on, so all three are called.
  w.ui->AddBackListener([&] {
    calls.push_back(1);
    return true;
  });
  // The returned number is the handle that RemoveBackListener takes further down.
  int second = w.ui->AddBackListener([&] {
    calls.push_back(2);
    return false;
  });
  w.ui->AddBackListener([&] {
    calls.push_back(3);
    return false;
  });
  w.in->TapKey(Key::Escape);
  w.world.Step(2);
  // Newest first: the order of calls is the reverse of the order of adding.
  EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));
  w.ui->RemoveBackListener(second);
  calls.clear();
  w.in->TapKey(Key::Escape);
  w.world.Step(2);
  // Taking out the middle listener leaves the order of the other two as it was.
  EXPECT_EQ(calls, (std::vector<int>{3, 1}));
}

TEST(UiEvents, SliderAndToggleFollowThePointer) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* bar = MakeBox(canvas, "Bar", {0, 0}, {400, 40});
  AddImage(bar);
  RectTransform* fill = MakeRect(&bar->gameObject(), "Fill", Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {0, 0});
  AddImage(fill);
  auto* slider = bar->gameObject().AddComponent<Slider>();
  slider->SetMaxValue(10);
  // The click below gives a raw value of about 3.03, which whole numbers bring to 3.
  slider->SetWholeNumbers(true);
  slider->SetFillRect(fill);
  int changes = 0;
  slider->OnValueChanged().AddListener([&] { ++changes; });
  // 340 + 400 * 0.3 = 460: three tenths of the way.
  w.ClickAt({461, 960});
  w.world.Step(2);
  // The bar starts at 540 - 200 = 340, so a click at 461 is 121 of 400 px along, and 0.3025 * 10
  // rounds to 3.
  EXPECT_EQ(slider->Value(), 3);
  // Press and release at one spot change the value once, so listeners hear it once.
  EXPECT_EQ(changes, 1);
  // The fill follows the rounded value, not the pointer: 400 * 3 / 10 = 120.
  EXPECT_NEAR(fill->ScreenRect().Size().x, 120, 0.01f);
  // Values above the maximum are clamped, and the result can be read at once without a Step.
  slider->SetValue(42);
  EXPECT_EQ(slider->Value(), 10);

  RectTransform* box = MakeBox(canvas, "Check", {0, 300}, {80, 80});
  AddImage(box);
  Image* mark = AddImage(MakeBox(&box->gameObject(), "Mark", {0, 0}, {60, 60}));
  mark->SetRaycastTarget(false);
  auto* toggle = box->gameObject().AddComponent<Toggle>();
  toggle->SetCheckGraphic(mark);
  // Attaching the mark already applies the off state; no Step has run since the toggle was made.
  EXPECT_EQ(mark->GetColor().a, 0);
  // The box sits 300 units up. Screen rows count downwards, so its centre is at 960 - 300 = 660.
  w.ClickAt({540, 660});
  w.world.Step(2);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(mark->GetColor().a, 1);
}

TEST(UiDump, ListsActiveWidgetsInDrawingOrder) {
  testing::RegisterInterfaceOnce();  // the dump names components as content does
  // Half the 1080 x 1920 reference in both directions, so the canvas scale is 0.5 whatever the
  // match value.
  UiWorld w(540, 960);
  GameObject* canvas = MakeCanvas("HUD");
  RectTransform* panel = MakeRect(canvas, "Panel", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 100});
  panel->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  AddImage(panel, Color(1, 0, 0, 0.8f));
  RectTransform* play = MakeBox(&panel->gameObject(), "Play", {0, 0}, {100, 50});
  AddImage(play);
  play->gameObject().AddComponent<Button>()->SetInteractable(false);
  MakeBox(&panel->gameObject(), "Gone", {0, 0}, {10, 10})->gameObject().SetActive(false);
  w.world.Step();
  auto doc = nlohmann::json::parse(DumpUi(*w.ui, 7, "SC Test"));
  EXPECT_EQ(doc["frame"], 7);
  EXPECT_EQ(doc["scene"], "SC Test");
  EXPECT_EQ(doc["screen"], nlohmann::json::parse("[540, 960]"));
  // The canvas, Panel and Play; Gone is inactive and must not be listed. Index 0 is the canvas
  // itself.
  ASSERT_EQ(doc["widgets"].size(), 3u);
  const auto& p = doc["widgets"][1];
  EXPECT_EQ(p["path"], "HUD/Panel");
  EXPECT_EQ(p["components"], nlohmann::json::parse(R"(["RectTransform", "CanvasGroup", "Image"])"));
  // Half scale: 10 canvas units in, 20 down, 200 x 100.
  EXPECT_EQ(p["rect"], nlohmann::json::parse("[5, 10, 100, 50]"));
  // The image's own alpha of 0.8 times the group's 0.5.
  EXPECT_NEAR(p["alpha"].get<float>(), 0.4f, 1e-6f);
  EXPECT_TRUE(p["sprite"].is_null());
  EXPECT_EQ(p["interactable"], true);
  const auto& b = doc["widgets"][2];
  EXPECT_EQ(b["path"], "HUD/Panel/Play");
  EXPECT_EQ(b["interactable"], false);
  // Play is centred in Panel, whose screen centre is (55, 35). At half scale it is 50 x 25, so its
  // corner is at 55 - 25 = 30 and 35 - 12.5 = 22.5.
  EXPECT_EQ(b["rect"], nlohmann::json::parse("[30, 22.5, 50, 25]"));
}

TEST(UiDraw, SlicedImageKeepsItsCornersAtAnySize) {
  UiWorld w(540, 960);  // canvas scale 0.5
  GameObject* canvas = MakeCanvas();
  RectTransform* panel = MakeRect(canvas, "Panel", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 200});
  Image* img = AddImage(panel);
  img->SetType(Image::Type::Sliced);
  // A 64 x 64 frame at the middle of its page, borders 16 (reference px) on every side.
  UiFrame f{1, {0.25f, 0.25f}, {0.75f, 0.75f}, {64, 64}, Vec4(16)};
  for (Vec2 size : {Vec2(400, 200), Vec2(1000, 40)}) {
    panel->SetSizeDelta(size);
    // The size was just changed and no Step follows, so the layout has to be brought up to date
    // before the matrix and rectangle are read.
    w.ui->ForceRebuildLayout();
    UiDrawList list;
    UiPaint paint;
    paint.list = &list;
    paint.scale = 0.5f;
    // Halves the canvas units and turns y over: the canvas top at 1920 becomes 960 - 960 = row 0,
    // and the panel's upper-left corner lands on (0, 0).
    paint.toScreen = glm::mat3(0.5f, 0, 0, 0, -0.5f, 0, 0, 960, 1) * panel->CanvasMatrix();
    img->PaintFrame(paint, f, panel->LocalRect());
    const auto& v = list.Vertices();
    // Find the quad whose top-left is the rectangle's top-left: the upper-left corner.
    bool found = false;
    // Both sizes come to 8: min(16, 100) and min(16, 20) are each 16, halved by the scale.
    const float bh = std::min(16.f, size.y / 2) * 0.5f;  // a low panel shares its height
    // AddQuad writes four vertices a quad, starting top-left and going clockwise, so q + 2 is the
    // corner opposite q.
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
      if (glm::distance(v[q].pos, Vec2(0, 0)) > 1e-3f) continue;
      found = true;
      EXPECT_NEAR(v[q + 2].pos.x, 8, 1e-3f);
      EXPECT_NEAR(v[q + 2].pos.y, bh, 1e-3f);
      EXPECT_NEAR(v[q].uv.x, 0.25f, 1e-6f);
      EXPECT_NEAR(v[q].uv.y, 0.25f, 1e-6f);
      // The frame's 64 px span 0.5 in uv, so a border of 16 px takes 0.125 and the corner piece
      // ends at 0.375.
      EXPECT_NEAR(v[q + 2].uv.x, 0.25f + 0.5f * 16 / 64, 1e-6f);
    }
    EXPECT_TRUE(found);
    // Nine pieces, on the frame's page.
    EXPECT_EQ(v.size(), 36u);
    // One command for all nine pieces, since AddQuad opens a new one only when the page or scissor
    // changes.
    ASSERT_EQ(list.Commands().size(), 1u);
    EXPECT_EQ(list.Commands()[0].page, 1);
  }
}

TEST(UiDraw, FilledImagesShowTheirPart) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* bar = MakeRect(canvas, "Bar", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 100});
  Image* img = AddImage(bar);
  img->SetType(Image::Type::Filled);
  img->SetFillAmount(0.25f);
  UiFrame f{0, Vec2(0), Vec2(1), {400, 100}, Vec4(0)};
  // Rebuilds the layout and paints into the given list. The world has the reference size, so
  // canvas units equal pixels and the matrix only turns y over.
  auto paint = [&](UiDrawList& list) {
    w.ui->ForceRebuildLayout();
    UiPaint p;
    p.list = &list;
    p.toScreen = glm::mat3(1, 0, 0, 0, -1, 0, 0, 1920, 1) * bar->CanvasMatrix();
    img->PaintFrame(p, f, bar->LocalRect());
  };
  UiDrawList h;
  paint(h);
  ASSERT_EQ(h.Vertices().size(), 4u);
  // Vertex 1 is the top-right corner: 400 * 0.25 = 100. The uv is cut at the same share, so the
  // picture is cropped, not squeezed.
  EXPECT_NEAR(h.Vertices()[1].pos.x, 100, 1e-3f);  // a quarter from the left
  EXPECT_NEAR(h.Vertices()[1].uv.x, 0.25f, 1e-6f);
  img->SetFillOrigin(1);
  UiDrawList r;
  paint(r);
  // Vertex 0 is the top-left corner; the filled part now runs from 300 to 400.
  EXPECT_NEAR(r.Vertices()[0].pos.x, 300, 1e-3f);  // a quarter from the right
  // Radial: a quarter from the top, clockwise, is one triangle reaching the right edge.
  img->SetFillMethod(Image::FillMethod::Radial360);
  img->SetFillOrigin(2);
  UiDrawList rad;
  paint(rad);
  float maxX = 0, maxY = 0;
  // Only the outer bounds are compared, so the check holds however the wedge is divided into
  // quads.
  for (const UiVertex& v : rad.Vertices()) {
    maxX = std::max(maxX, v.pos.x);
    maxY = std::max(maxY, v.pos.y);
  }
  EXPECT_NEAR(maxX, 400, 1e-3f);
  EXPECT_NEAR(maxY, 50, 1e-3f);  // nothing below the centre line
  // An empty fill must add no vertices at all, not a quad of zero width.
  img->SetFillAmount(0);
  UiDrawList none;
  paint(none);
  EXPECT_TRUE(none.Vertices().empty());
}

TEST(UiDraw, TransparentWidgetsAddNothingAndGroupsFade) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  AddImage(MakeBox(canvas, "Invisible", {0, 0}, {100, 100}), Color::Clear());
  RectTransform* faded = MakeBox(canvas, "Faded", {0, 0}, {100, 100});
  AddImage(faded, Color(1, 1, 1, 1));
  faded->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  w.world.Step();
  const auto& v = w.ui->BuildDrawList().Vertices();
  // Four vertices are one quad, that of Faded; the clear image added none.
  ASSERT_EQ(v.size(), 4u);
  // Premultiplied half white.
  EXPECT_EQ(v[0].color, 0x80808080u);
}

}  // namespace
}  // namespace engine::ui

namespace engine::ui {
namespace {
using namespace testing;

TEST(UiText, LabelsSizeTheirLayoutAndDrawInsideTheirBox) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* row = MakeRect(canvas, "Row", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0});
  auto* group = row->gameObject().AddComponent<HorizontalLayoutGroup>();
  group->SetPadding({10, 10, 10, 10});
  group->SetChildControlWidth(true);  // the label takes the size its text needs
  group->SetChildControlHeight(true);
  // The row starts with no size. The group asks the label for its preferred size and adds the
  // padding, and the fitter then gives the row that sum.
  auto* fit = row->gameObject().AddComponent<ContentSizeFitter>();
  fit->SetHorizontalFit(ContentSizeFitter::Fit::PreferredSize);
  fit->SetVerticalFit(ContentSizeFitter::Fit::PreferredSize);
  RectTransform* labelRt = MakeBox(&row->gameObject(), "Label", {0, 0}, {0, 0});
  auto* label = labelRt->gameObject().AddComponent<Text>();
  label->SetText("Coins 120");
  label->SetFontSize(48);
  w.world.Step();
  const Vec2 first = row->ScreenRect().Size();
  // The 20 is the padding on both sides. The bounds are loose on purpose of the font: three font
  // sizes for nine characters.
  EXPECT_GT(first.x, 20 + 48 * 3);  // nine characters of a 48 px font
  EXPECT_GT(first.y, 20 + 40);
  label->SetText("Coins 120 000 000");
  w.world.Step();
  EXPECT_GT(row->ScreenRect().Size().x, first.x + 48 * 2);
  // Every glyph lies inside the label's box; an outline and a shadow go under the fill.
  label->SetOutlineColor(Color::Black());
  label->SetOutlineWidth(3);
  label->SetShadowColor(Color(0, 0, 0, 0.5f));
  // No Step comes after the style changes above, so building the list has to pick them up itself.
  const UiDrawList& list = w.ui->BuildDrawList();
  const Rect box = labelRt->ScreenRect();
  const auto& v = list.Vertices();
  ASSERT_FALSE(v.empty());
  // The bounds go a little beyond the box on both sides, because the outline and shadow reach past
  // the glyphs.
  for (const UiVertex& x : v) {
    EXPECT_GE(x.pos.x, box.min.x - 8);
    EXPECT_LE(x.pos.x, box.max.x + 12);
  }
  const size_t glyphs = label->LastLayout().glyphs.size(), outlines = label->LastLayout().outline.size();
  EXPECT_GT(glyphs, 10u);
  ASSERT_GT(outlines, 0u);
  // Four vertices a quad. The shadow pass draws glyphs and outlines, then each is drawn once more
  // in its own colour: 14 glyphs and 14 outlines would make 4 * 2 * 28 = 224.
  ASSERT_EQ(v.size(), 4 * 2 * (glyphs + outlines));  // shadow of both, outline, fill
  EXPECT_EQ(v.back().color, PackPremultiplied(Color::White(), 1));  // the fill comes last
  EXPECT_EQ(v.front().color, PackPremultiplied(Color(0, 0, 0, 0.5f), 1));  // the shadow first
}

}  // namespace
}  // namespace engine::ui

namespace engine::ui {
namespace {
using namespace testing;

TEST(UiDropdown, OpensOverEverythingPicksAndCloses) {
  UiWorld w;
  GameObject* canvas = MakeCanvas("Settings", 0);
  RectTransform* box = MakeBox(canvas, "Quality", {0, 200}, {400, 80});
  AddImage(box);
  auto* dd = box->gameObject().AddComponent<Dropdown>();
  RectTransform* cap = MakeRect(&box->gameObject(), "Caption", Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {0, 0});
  auto* caption = cap->gameObject().AddComponent<Text>();
  // Keeps the caption, which covers the whole box, from being a press target itself.
  caption->SetRaycastTarget(false);
  dd->SetOptions({"Low", "Medium", "High"});
  dd->SetCaptionText(caption);
  int changes = 0;
  dd->OnValueChanged().AddListener([&] { ++changes; });
  // A canvas above the settings covers where the list opens.
  GameObject* cover = MakeCanvas("Cover", 10);
  // The sheet spans rows 810 to 1110 across the full width, so it overlaps most of the opened
  // list.
  Image* coverImage = AddImage(MakeBox(cover, "Sheet", {0, 0}, {1080, 300}), Color(0, 0, 0, 0.2f));
  w.world.Step();
  // No value was set, so the caption shows the first option.
  EXPECT_EQ(caption->GetText(), "Low");

  w.ClickAt({540, 760});  // the dropdown: centre 960 - 200
  w.world.Step(2);
  ASSERT_TRUE(dd->IsExpanded());
  // Items are numbered from 0, so this is the third one, "High".
  RectTransform* item2 = dd->List()->transform().Find("Panel/Item 2")->gameObject().GetComponent<RectTransform>();
  const Rect r2 = item2->ScreenRect();
  // Right under the dropdown (it ends at 800): padding 8, then two items of 90.
  EXPECT_NEAR(r2.min.y, 800 + 8 + 180, 0.01f);
  // The list has to win over a canvas of sort order 10, though the dropdown's own canvas has order
  // 0.
  EXPECT_EQ(w.ui->Raycast(r2.Center()), &item2->gameObject());  // over the cover
  w.ClickAt(r2.Center());
  w.world.Step(2);
  EXPECT_FALSE(dd->IsExpanded());
  EXPECT_EQ(dd->Value(), 2);
  EXPECT_EQ(caption->GetText(), "High");
  // Opening the list is no change; only the choice notifies.
  EXPECT_EQ(changes, 1);

  // A press elsewhere closes it without a choice, and reaches nothing below.
  auto* coverButton = coverImage->gameObject().AddComponent<Button>();
  int coverClicks = 0;
  coverButton->OnClick().AddListener([&] { ++coverClicks; });
  w.ClickAt({540, 760});
  w.world.Step(2);
  ASSERT_TRUE(dd->IsExpanded());
  // The sheet covers this point, while the dropdown ends at 740, so the press falls outside the
  // list.
  w.ClickAt({1000, 1000});  // on the cover, beside the list
  w.world.Step(2);
  EXPECT_FALSE(dd->IsExpanded());
  EXPECT_EQ(dd->Value(), 2);
  // Closing the list uses up the press, and the value and change count stay as the earlier choice
  // left them.
  EXPECT_EQ(coverClicks, 0);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace engine::ui
