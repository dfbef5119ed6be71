/*
 * Loads widgets described in scene JSON through the content system and checks two things: that
 * their events reach component methods, and that wrong descriptions are refused with the file, the
 * place and what was expected. The fixture makes a temporary content folder, installs the content
 * system in a test world and removes the folder at the end. A test writes its scene with Scene,
 * then either loads it and steps the world with input, or calls LoadError to get the error as one
 * string.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/content/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/layout.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_test_scene.h"
#include "engine/ui/widgets.h"

namespace engine::ui {
namespace {
using content::ContentError;

// Target for the events bound in the scenes: content names Count by its registered string, and the
// tests read `clicks` to see how often it ran.
class Counter final : public Component {
 public:
  int clicks = 0;
  void Count() { ++clicks; }
};

struct UiContentTest : ::testing::Test {
  std::filesystem::path root;
  testing::UiWorld w;
  content::ContentSystem* content = nullptr;
  UiContentTest() {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root = std::filesystem::temp_directory_path() / ("ui-content-test-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    for (auto d : {"data", "templates", "scenes", "settings"}) std::filesystem::create_directories(root / d);
    testing::RegisterInterfaceOnce();
    // The registry is shared by the whole process, so a static initialiser registers Counter once
    // however many tests run; the comma expression only supplies the bool.
    static const bool counter =
        (Registry::Global().Component<Counter>("Counter").Method("Count", &Counter::Count), true);
    (void)counter;
    content = &content::InstallContent(w.world.runtime(), root.string());
  }
  ~UiContentTest() override { std::filesystem::remove_all(root); }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
  // The scene with one canvas holding `widget` (an object description).
  void Scene(const std::string& widget) {
    // `widget` is pasted between the brackets of "children", so it may also be several objects
    // separated by commas.
    Write("scenes/SC Ui.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
      {"type": "Canvas", "sortOrder": 2}], "children": [)" +
                                   widget + "]}]}");
  }
  std::string LoadError() {
    try {
      content->LoadScene("SC Ui");
    } catch (const ContentError& e) {
      // Only the file name is kept, since the temporary folder differs from run to run. Without a
      // slash, rfind gives npos, and npos + 1 is 0, which keeps the whole name.
      return e.file.substr(e.file.rfind('/') + 1) + " " + e.path + ": " + e.expected;
    }
    // A scene that loads without error gives an empty string, which matches none of the expected
    // texts.
    return "";
  }
};

TEST_F(UiContentTest, WidgetsAndTheirEventsComeFromContent) {
  Scene(R"({"name": "Play", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-10, -10], "sizeDelta": [300, 120]},
      {"type": "Image", "color": "#ff0000"},
      {"type": "Counter"},
      {"type": "Button", "onClick": [{"target": ".", "component": "Counter", "method": "Count"}]}]},
    {"name": "Area", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 200]},
      {"type": "Image", "color": [1, 1, 1, 0]},
      {"type": "Counter"},
      {"type": "PointerEvents", "onDown": [{"component": "Counter", "method": "Count"}],
                                "onUp": [{"component": "Counter", "method": "Count"}]}]})");
  content->LoadScene("SC Ui");
  w.world.Step();
  GameObject* play = GameObject::Find("Canvas/Play");
  ASSERT_NE(play, nullptr);
  // Anchor and pivot are the top right corner, so the right edge is at 1080 - 10 = 1070 and the
  // left edge 300 further in, at 770; the top edge is 10 below the top of the screen.
  EXPECT_EQ(play->GetComponent<RectTransform>()->ScreenRect().min, Vec2(1080 - 310, 10));
  w.ClickAt({1080 - 100, 50});
  w.world.Step(2);
  EXPECT_EQ(play->GetComponent<Counter>()->clicks, 1);
  // Pointer events bound in content: a press and a release on the transparent area.
  GameObject* area = GameObject::Find("Canvas/Area");
  ASSERT_NE(area, nullptr);
  // Press and release are bound to the same counter, so it must read 1 after the press and 2 after
  // the release.
  w.in->TouchDown(4, {100, 100});
  w.world.Step();
  EXPECT_EQ(area->GetComponent<Counter>()->clicks, 1);
  w.in->TouchUp(4, {100, 100});
  w.world.Step();
  EXPECT_EQ(area->GetComponent<Counter>()->clicks, 2);
}

TEST_F(UiContentTest, BadWidgetsAreContentErrorsWithTheirPlace) {
  struct Case {
    const char* widget;
    const char* expected;  // start of "file path: expected"
  } cases[] = {
      {R"({"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [-5, 10]}]})",
       "SC Ui.json $.objects[0].children[0].components[0].sizeDelta: a size of zero or more"},
      {R"({"name": "A", "components": [{"type": "RectTransform", "anchoredPosition": [1e999, 0]}]})",
       "SC Ui.json $: numbers within range"},
      {R"({"name": "A", "components": [{"type": "Image", "colour": [1, 0, 0]}]})",
       "SC Ui.json $.objects[0].children[0].components[0].colour: a field of Image"},
      {R"({"name": "List", "components": [{"type": "RectTransform"},
           {"type": "VerticalLayoutGroup", "childControlHeight": true}],
          "children": [{"name": "Row", "components": [{"type": "RectTransform"},
           {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]}]})",
       "SC Ui.json $.objects[0].children[0].children[0].components[1].verticalFit: no fit on an axis whose size "
       "the parent's layout group sets (a layout cycle"},
  };
  const Case more[] = {
      {R"({"name": "Label", "components": [{"type": "RectTransform"},
           {"type": "Text", "text": "hi", "fontFamily": "No Such Family"}]})",
       "SC Ui.json $.objects[0].children[0].components[1].fontFamily: an installed font family (\"No Such Family\""},
      {R"({"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "No Such Sprite"}]})",
       "SC Ui.json $.objects[0].children[0].components[1].sprite"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(more), std::end(more));
  for (const Case& c : all) {
    SCOPED_TRACE(c.widget);
    Scene(c.widget);
    std::string e = LoadError();
    // Only as many characters as `expected` has are compared, so a case may stop early, as the
    // sprite case does after the path.
    EXPECT_EQ(e.substr(0, std::string(c.expected).size()), c.expected) << e;
  }
}

}  // namespace
}  // namespace engine::ui
