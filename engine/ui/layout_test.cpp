#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/layout.h"
#include "engine/ui/ui_test_scene.h"

namespace engine::ui {
namespace {
using namespace testing;

::testing::AssertionResult RectNear(const Rect& r, Vec2 pos, Vec2 size) {
  const float eps = 0.01f;
  if (glm::all(glm::lessThan(glm::abs(r.min - pos), Vec2(eps))) &&
      glm::all(glm::lessThan(glm::abs(r.Size() - size), Vec2(eps))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rect at (" << r.min.x << ", " << r.min.y << ") size (" << r.Size().x << ", "
                                       << r.Size().y << "), expected (" << pos.x << ", " << pos.y << ") size ("
                                       << size.x << ", " << size.y << ")";
}

TEST(UiLayout, CornerAnchorsHoldInPortraitAndLandscape) {
  struct Case {
    int w, h;
    float match;
    float scale;
  } cases[] = {
      {1080, 1920, 0.5f, 1},  // the reference itself
      {540, 960, 0.5f, 0.5f},  // a smaller phone
      {1920, 1080, 0.5f, 1},  // landscape: the blend of 16/9 and 9/16
      {1920, 1080, 0, 1920.f / 1080},  // landscape matching the width
      {1920, 1080, 1, 1080.f / 1920},  // landscape matching the height
  };
  for (const Case& c : cases) {
    UiWorld w(c.w, c.h);
    GameObject* canvas = MakeCanvas("Canvas", 0, c.match);
    // 200 x 100 in the top-right corner, 20 from the right and 30 from the top.
    RectTransform* topRight = MakeRect(canvas, "TopRight", Vec2(1), Vec2(1), Vec2(1), {-20, -30}, {200, 100});
    // Stretched over the bottom edge, 50 high, 10 in from each side.
    RectTransform* bottom = MakeRect(canvas, "Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-20, 50});
    RectTransform* centre = MakeBox(canvas, "Centre", {0, 0}, {100, 100});
    w.ui->ForceRebuildLayout();
    const float s = c.scale, W = static_cast<float>(c.w), H = static_cast<float>(c.h);
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " match " << c.match);
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->ScaleFactor(), s, 1e-4f);
    EXPECT_TRUE(RectNear(topRight->ScreenRect(), {W - 220 * s, 30 * s}, {200 * s, 100 * s}));
    EXPECT_TRUE(RectNear(bottom->ScreenRect(), {10 * s, H - 50 * s}, {W - 20 * s, 50 * s}));
    EXPECT_TRUE(RectNear(centre->ScreenRect(), {W / 2 - 50 * s, H / 2 - 50 * s}, {100 * s, 100 * s}));
  }
}

// The rectangle an object keeps for layout follows its components: one added later is laid
// out, one destroyed is no longer found, and an object that has none again is skipped.
TEST(UiLayout, AnObjectsRectangleFollowsItsComponents) {
  UiWorld w;
  GameObject* canvas = MakeCanvas("Canvas", 0, 0.5f);
  GameObject* late = GameObject::Create("Late", &canvas->transform());
  w.ui->ForceRebuildLayout();
  EXPECT_EQ(RectTransform::Of(*late), nullptr);
  auto* rt = late->AddComponent<RectTransform>();
  rt->SetSizeDelta({40, 30});
  EXPECT_EQ(RectTransform::Of(*late), rt);
  w.ui->ForceRebuildLayout();
  EXPECT_TRUE(RectNear(rt->ScreenRect(), {520, 945}, {40, 30}));
  late->AddComponent<CanvasGroup>();  // another component does not hide it
  EXPECT_EQ(RectTransform::Of(*late), rt);
  Destroy(rt);
  w.world.Step(1);
  EXPECT_EQ(RectTransform::Of(*late), nullptr);
  EXPECT_EQ(late->GetComponent<RectTransform>(), nullptr);
}

TEST(UiLayout, ScreenChangeAndValueChangeRelayOut) {
  UiWorld w(1080, 1920);
  GameObject* canvas = MakeCanvas();
  RectTransform* r = MakeRect(canvas, "R", Vec2(1), Vec2(1), Vec2(1), {0, 0}, {100, 100});
  RectTransform* child = MakeRect(&r->gameObject(), "Child", Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {-10, -10});
  w.world.Step();
  EXPECT_TRUE(RectNear(child->ScreenRect(), {985, 5}, {90, 90}));
  UiWorld::SetScreen(1920, 1080);  // the window turned
  w.world.Step();
  EXPECT_TRUE(RectNear(child->ScreenRect(), {1825, 5}, {90, 90}));
  r->SetSizeDelta({200, 100});
  w.world.Step();
  EXPECT_TRUE(RectNear(child->ScreenRect(), {1725, 5}, {190, 90}));
  // Scale and rotation apply about the pivot, to the children too.
  r->transform().SetLocalScale({0.5f, 0.5f, 1});
  w.world.Step();
  EXPECT_TRUE(RectNear(child->ScreenRect(), {1822.5f, 2.5f}, {95, 45}));
  r->transform().SetLocalScale({1, 1, 1});
  r->transform().SetLocalEulerAngles({0, 0, 90});
  w.world.Step();
  // 200 x 100 turned a quarter about its upper-right corner: it now hangs 200 below it.
  EXPECT_TRUE(RectNear(r->ScreenRect(), {1920, 0}, {100, 200}));
  EXPECT_TRUE(r->ContainsScreenPoint({1950, 150}));
  EXPECT_FALSE(r->ContainsScreenPoint({1850, 50}));
}

// Nothing draws without a renderer: frames pass without layout, and whoever reads a
// rectangle or the node list gets it as laid out now (changes of the object itself, of a
// parent's values or scale, and of the screen). A drawn frame lays out at render.
TEST(UiLayout, WithoutDrawingLayoutWaitsForAReader) {
  UiWorld w(1080, 1920);
  GameObject* canvas = MakeCanvas();
  RectTransform* panel = MakeRect(canvas, "Panel", Vec2(0), Vec2(0), Vec2(0), {100, 100}, {400, 400});
  RectTransform* inner = MakeRect(&panel->gameObject(), "Inner", Vec2(0), Vec2(0), Vec2(0), {10, 20}, {50, 50});
  w.world.Step();
  EXPECT_TRUE(RectNear(inner->ScreenRect(), {110, 1920 - 170}, {50, 50}));

  Canvas* root = canvas->GetComponent<Canvas>();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> waiting;  // the change is not laid out yet
    Vec2 pos, size;
  } cases[] = {
      {"the object moved",
       [&] {
         inner->SetAnchoredPosition({30, 20});
       },
       [&] { return inner->IsDirty(); },
       {130, 1920 - 170},
       {50, 50}},
      {"a parent moved",
       [&] {
         panel->SetAnchoredPosition({200, 100});
       },
       [&] { return panel->IsDirty(); },
       {230, 1920 - 170},
       {50, 50}},
      {"a parent scaled",
       [&] {
         panel->transform().SetLocalScale({2, 2, 1});
       },
       [&] { return panel->seenScale() != Vec3(2, 2, 1); },
       {260, 1920 - 240},
       {100, 100}},
      {"the screen changed",
       [&] { UiWorld::SetScreen(540, 960); },
       [&] { return root->ScaleFactor() == 1; },
       {130, 960 - 120},
       {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    w.world.Step(3);
    EXPECT_TRUE(c.waiting()) << "laid out though nothing read or drew it";
    EXPECT_TRUE(RectNear(inner->ScreenRect(), c.pos, c.size));
    EXPECT_FALSE(c.waiting());
  }

  // An object made since the last read is in the node list when it is read.
  RectTransform* late = MakeBox(canvas, "Late", {0, 0}, {10, 10});
  w.world.Step();
  bool listed = false;
  for (const UiNode& n : w.ui->Nodes()) listed = listed || n.rect == late;
  EXPECT_TRUE(listed);

  // Drawing lays out at render: the rectangle is settled before anyone reads it.
  late->SetAnchoredPosition({5, 5});
  w.world.Step();
  w.ui->BuildDrawList();
  EXPECT_FALSE(late->IsDirty());
}

TEST(UiLayout, NonFiniteValuesAreRefused) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* r = MakeBox(canvas, "R", {0, 0}, {100, 100});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r->SetSizeDelta({nan, 10});
  r->SetAnchoredPosition({std::numeric_limits<float>::infinity(), 0});
  w.ui->ForceRebuildLayout();
  EXPECT_TRUE(RectNear(r->ScreenRect(), {490, 910}, {100, 100}));
}

struct GroupCase {
  const char* name;
  bool vertical;
  Alignment align;
  bool controlMain, expandMain;
  std::vector<Vec2> expectedPos;  // screen, top-left origin, of each child
  std::vector<Vec2> expectedSize;
};

TEST(UiLayout, LinearGroupsPlaceChildrenWithPaddingAndSpacing) {
  // A 400 x 300 box at the screen's top-left; padding l10 r20 t30 b40, spacing 5; three
  // children wanting 50, 60 and 70 along the main axis and 25 across.
  const std::vector<GroupCase> cases = {
      {"column from the top",
       true,
       Alignment::UpperLeft,
       true,
       false,
       {{10, 30}, {10, 85}, {10, 150}},
       {{25, 50}, {25, 60}, {25, 70}}},
      {"column, centred",
       true,
       Alignment::MiddleCenter,
       true,
       false,
       // inner 370 x 230; block 190 high, so 20 above it; 25 wide centred in 370.
       {{182.5f, 50}, {182.5f, 105}, {182.5f, 170}},
       {{25, 50}, {25, 60}, {25, 70}}},
      {"column, children stretched to fill",
       true,
       Alignment::UpperLeft,
       true,
       true,
       // 230 - 10 spacing - 180 wanted = 40 extra, shared evenly.
       {{10, 30}, {10, 98.33f}, {10, 176.67f}},
       {{25, 63.33f}, {25, 73.33f}, {25, 83.33f}}},
      {"row from the right",
       false,
       Alignment::LowerRight,
       true,
       false,
       // inner width 370: block 190 wide ends at 380; bottom edge at 300 - 40.
       {{190, 235}, {245, 235}, {310, 235}},
       {{50, 25}, {60, 25}, {70, 25}}},
      {"row keeping the children's own sizes",
       false,
       Alignment::UpperLeft,
       false,
       false,
       {{10, 30}, {45, 30}, {80, 30}},
       {{30, 30}, {30, 30}, {30, 30}}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    UiWorld w;
    GameObject* canvas = MakeCanvas();
    RectTransform* box = MakeRect(canvas, "Box", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 300});
    LinearLayoutGroup* g = c.vertical
                               ? static_cast<LinearLayoutGroup*>(box->gameObject().AddComponent<VerticalLayoutGroup>())
                               : box->gameObject().AddComponent<HorizontalLayoutGroup>();
    g->SetPadding({10, 20, 30, 40});
    g->SetSpacing(5);
    g->SetChildAlignment(c.align);
    const int main = c.vertical ? 1 : 0;
    if (main == 0) {
      g->SetChildControlWidth(c.controlMain);
      g->SetChildForceExpandWidth(c.expandMain);
    } else {
      g->SetChildControlHeight(c.controlMain);
      g->SetChildForceExpandHeight(c.expandMain);
    }
    std::vector<RectTransform*> kids;
    const float along[] = {50, 60, 70};
    for (int i = 0; i < 3; ++i) {
      RectTransform* k = MakeBox(&box->gameObject(), "Item " + std::to_string(i), {0, 0}, {30, 30});
      auto* le = k->gameObject().AddComponent<LayoutElement>();
      if (main == 0) {
        le->SetPreferredWidth(along[i]);
      } else {
        le->SetPreferredHeight(along[i]);
      }
      kids.push_back(k);
    }
    // Across the main axis the children keep 25 (they are not controlled there).
    for (auto* k : kids) k->SetSizeDelta(main == 0 ? Vec2(30, 25) : Vec2(25, 30));
    if (!c.controlMain)
      for (auto* k : kids) k->SetSizeDelta({30, 30});
    // An inactive child takes no room.
    MakeBox(&box->gameObject(), "Hidden", {0, 0}, {500, 500})->gameObject().SetActive(false);
    w.ui->ForceRebuildLayout();
    for (size_t i = 0; i < kids.size(); ++i)
      EXPECT_TRUE(RectNear(kids[i]->ScreenRect(), c.expectedPos[i], c.expectedSize[i])) << "child " << i;
  }
}

TEST(UiLayout, GridFillsRowsAndFitterSizesToContent) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* grid = MakeRect(canvas, "Grid", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {500, 10});
  auto* g = grid->gameObject().AddComponent<GridLayoutGroup>();
  g->SetCellSize({100, 50});
  g->SetSpacing({10, 20});
  g->SetPadding({5, 5, 7, 3});
  g->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  g->SetConstraintCount(3);
  auto* fit = grid->gameObject().AddComponent<ContentSizeFitter>();
  fit->SetVerticalFit(ContentSizeFitter::Fit::PreferredSize);
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(MakeBox(&grid->gameObject(), "Cell", {0, 0}, {1, 1}));
  w.world.Step();
  EXPECT_TRUE(RectNear(cells[0]->ScreenRect(), {5, 7}, {100, 50}));
  EXPECT_TRUE(RectNear(cells[2]->ScreenRect(), {225, 7}, {100, 50}));
  EXPECT_TRUE(RectNear(cells[3]->ScreenRect(), {5, 77}, {100, 50}));
  EXPECT_TRUE(RectNear(cells[6]->ScreenRect(), {5, 147}, {100, 50}));
  // Three rows: 7 + 3*50 + 2*20 + 3.
  EXPECT_TRUE(RectNear(grid->ScreenRect(), {0, 0}, {500, 200}));
  // One more row once a cell is added; one fewer when cells go inactive.
  for (int i = 0; i < 3; ++i) MakeBox(&grid->gameObject(), "Cell", {0, 0}, {1, 1});
  w.world.Step();
  EXPECT_NEAR(grid->ScreenRect().Size().y, 270, 0.01f);
  for (int i = 0; i < 4; ++i) cells[static_cast<size_t>(i)]->gameObject().SetActive(false);
  w.world.Step();
  EXPECT_NEAR(grid->ScreenRect().Size().y, 130, 0.01f);
  EXPECT_TRUE(RectNear(cells[4]->ScreenRect(), {5, 7}, {100, 50}));
}

TEST(UiLayout, NestedFittersAreRightInTheFirstPass) {
  // A column that fits its rows, each row a fitted row of fixed items: all sizes come
  // out in one pass, as a page needs them in its first frame.
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* col = MakeRect(canvas, "Column", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0});
  auto* v = col->gameObject().AddComponent<VerticalLayoutGroup>();
  v->SetSpacing(10);
  auto* cf = col->gameObject().AddComponent<ContentSizeFitter>();
  cf->SetHorizontalFit(ContentSizeFitter::Fit::PreferredSize);
  cf->SetVerticalFit(ContentSizeFitter::Fit::PreferredSize);
  std::vector<RectTransform*> rows;
  for (int r = 0; r < 3; ++r) {
    RectTransform* row = MakeBox(&col->gameObject(), "Row", {0, 0}, {0, 0});
    auto* h = row->gameObject().AddComponent<HorizontalLayoutGroup>();
    h->SetSpacing(4);
    h->SetPadding({2, 2, 2, 2});
    auto* rf = row->gameObject().AddComponent<ContentSizeFitter>();
    rf->SetHorizontalFit(ContentSizeFitter::Fit::PreferredSize);
    rf->SetVerticalFit(ContentSizeFitter::Fit::PreferredSize);
    for (int i = 0; i <= r; ++i) MakeBox(&row->gameObject(), "Item", {0, 0}, {40, 30});
    rows.push_back(row);
  }
  w.ui->ForceRebuildLayout();
  // Widest row: 3 * 40 + 2 * 4 + 4 = 132. Rows 34 high, 10 apart.
  EXPECT_TRUE(RectNear(col->ScreenRect(), {0, 0}, {132, 122}));
  EXPECT_TRUE(RectNear(rows[0]->ScreenRect(), {0, 0}, {44, 34}));
  EXPECT_TRUE(RectNear(rows[2]->ScreenRect(), {0, 88}, {132, 34}));
}

TEST(UiLayout, ScrollViewClampsContentAndMasksIt) {
  UiWorld w;
  GameObject* canvas = MakeCanvas();
  RectTransform* view = MakeRect(canvas, "View", {0, 1}, {0, 1}, {0, 1}, {100, -100}, {300, 400});
  view->gameObject().AddComponent<RectMask>();
  AddImage(view, Color(0, 0, 0, 0.5f));
  RectTransform* content = MakeRect(&view->gameObject(), "Content", {0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 0});
  auto* list = content->gameObject().AddComponent<VerticalLayoutGroup>();
  list->SetChildControlWidth(true);
  list->SetChildForceExpandWidth(true);
  content->gameObject().AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::Fit::PreferredSize);
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 40; ++i) {
    RectTransform* r = MakeBox(&content->gameObject(), "Row " + std::to_string(i), {0, 0}, {10, 50});
    AddImage(r);
    rows.push_back(r);
  }
  auto* scroll = view->gameObject().AddComponent<ScrollRect>();
  scroll->SetContent(content);
  w.world.Step();
  EXPECT_TRUE(RectNear(rows[1]->ScreenRect(), {100, 150}, {300, 50}));
  // Dragging up by 500 pixels shows rows 10 and on; far beyond the end it stops there.
  w.in->TouchDown(1, w.Input({200, 400}));
  w.in->Wait();
  w.in->TouchMove(1, w.Input({200, -100}));
  w.in->Wait();
  w.in->TouchUp(1, w.Input({200, -100}));
  w.world.Step(3);
  EXPECT_TRUE(RectNear(rows[10]->ScreenRect(), {100, 100}, {300, 50}));
  EXPECT_NEAR(scroll->NormalizedPosition().y, 500.f / 1600.f, 1e-4f);
  scroll->SetNormalizedPosition({0, 7});
  w.world.Step();
  EXPECT_TRUE(RectNear(rows[39]->ScreenRect(), {100, 450}, {300, 50}));
  // Rows outside the view take no press, and their quads are clipped by the scissor.
  EXPECT_EQ(w.ui->Raycast({200, 460}), &rows[39]->gameObject());
  EXPECT_EQ(w.ui->Raycast({200, 75}), nullptr);  // row 31 lies here, above the view
  EXPECT_TRUE(rows[31]->ScreenRect().Contains({200, 75}));
  bool clipped = false;
  for (const UiDrawCmd& c : w.ui->BuildDrawList().Commands())
    clipped = clipped || c.scissor == UiScissor{100, 100, 300, 400};
  EXPECT_TRUE(clipped);
}

}  // namespace
}  // namespace engine::ui
