/*
 * Runs the content loader against small JSON folders written to disk and checks what it builds or
 * which error it throws. The fixture makes a folder of its own for the running test, registers a
 * few test types, writes a base set of layers, guns and templates, and installs a content system
 * over it. A test then adds or rewrites files and goes in through Resources, SceneManager or the
 * content system itself. Since files are read lazily, a file written inside a test body is still
 * seen, and the order of writes and loads is part of what is tested. Two tests do without the
 * fixture: one has a world with no content installed, the other has a bare registry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/core/scene_manager.h"
#include "engine/testing/world.h"

using namespace engine;
using engine::content::ContentError;
using engine::content::ContentSystem;

namespace {
// Small is 0 and Large is 1. The out-of-range cases rely on there being no 7.
enum class Kind { Small, Large };

// A data asset with one field of each sort the tests need: text, number, enum and template name.
// The count of OnLoaded calls is not registered as a field, so JSON cannot set it and it shows how
// often the loader finished this object.
struct Gun : Asset {
  std::string label;
  float damage = 1;
  Kind kind = Kind::Small;
  Prefab bullet;
  int loaded = 0;
  void OnLoaded() override { ++loaded; }
};

// A plain struct held in a component's list, so that errors and asset references are also tested
// one level down, at paths such as slots[0].ammo.
struct GunSlot {
  Gun* gun = nullptr;
  int ammo = 0;
};

// The component that the JSON in these tests describes. The values fired, heat and said are left
// out of the registration: they change through the three methods alone, which makes them evidence
// that an event reached this very instance.
class Turret : public Component {
 public:
  float speed = 2;
  std::vector<GunSlot> slots;
  // Written in JSON as a path to an object, here typed as that object's Transform. The self field
  // below takes the object itself, so the two cover both kinds of reference.
  Ref<Transform> muzzle;
  Ref<GameObject> self;
  Gun* gun = nullptr;
  Curve curve;
  Color tint;
  Event onFire;
  int fired = 0;
  void Fire() { ++fired; }
  float heat = 0;
  void Heat(float by) { heat += by; }
  std::string said;
  void Say(const std::string& what) { said += what; }
  Kind kind = Kind::Small;
  // Registered with the bounds 0 and 8, so a value can fit an int and still be refused.
  int barrels = 1;
  Prefab shot;
};

// Member order matters here. The content system is handed to the world's runtime and keeps a
// reference to the registry, so the registry is declared before the world and is therefore
// destroyed after it.
struct ContentTest : ::testing::Test {
  std::filesystem::path root;
  Registry registry;
  engine::testing::World world;
  ContentSystem* content = nullptr;

  ContentTest() {
    // The process id and the test name together keep tests that run at the same time out of each
    // other's folders.
    root = std::filesystem::temp_directory_path() / ("content-test-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same id and name may have left behind. A stray file in
    // data would otherwise be indexed with the rest.
    std::filesystem::remove_all(root);
    for (auto d : {"data", "templates", "scenes", "settings"}) std::filesystem::create_directories(root / d);
    registry.Enum<Kind>("Kind", {{"Small", Kind::Small}, {"Large", Kind::Large}});
    registry.Asset<Gun>("Gun")
        .Field("label", &Gun::label)
        .Field("damage", &Gun::damage)
        .Field("kind", &Gun::kind)
        .Field("bullet", &Gun::bullet);
    registry.Struct<GunSlot>("GunSlot").Field("gun", &GunSlot::gun).Field("ammo", &GunSlot::ammo);
    registry.Component<Turret>("Turret")
        .Field("speed", &Turret::speed)
        .Field("slots", &Turret::slots)
        .Field("muzzle", &Turret::muzzle)
        .Field("self", &Turret::self)
        .Field("gun", &Turret::gun)
        .Field("curve", &Turret::curve)
        .Field("tint", &Turret::tint)
        .Field("onFire", &Turret::onFire)
        .Field("kind", &Turret::kind)
        .Field("barrels", &Turret::barrels, 0, 8)
        .Field("shot", &Turret::shot)
        .Method("Fire", &Turret::Fire)
        .Method("Heat", &Turret::Heat)
        .Method("Say", &Turret::Say);
    // The position in the list is the layer number, and a null holds a place without naming it.
    // Enemy is the ninth entry, so it is layer 8.
    Write("settings/layers.json",
          R"({"layers": ["Default", "TransparentFX", "Ignore Raycast", null, "Water", "UI", null, null, "Enemy"]})");
    // Cannon sets each registered field and Pea leaves most at their defaults. PF Shell is stored
    // as a name, so its template need not be loaded along with the gun.
    Write("data/guns.json", R"({"assets": [
      {"type": "Gun", "name": "Cannon", "label": "Big", "damage": 40, "kind": "Large", "bullet": "PF Shell"},
      {"type": "Gun", "name": "Pea", "damage": 2}]})");
    Write("templates/PF Shell.json", R"({"layer": "Enemy", "components": [{"type": "Turret", "speed": 9}]})");
    // Muzzle sits at (0, 0, 2) under Barrel at (0, 1, 0), which puts it at (0, 1, 2) from the
    // root; later tests add the instance's position to that. The second slot has no gun on
    // purpose, and the last two hex digits of the tint are its alpha, 80 hex or 128.
    Write("templates/PF Turret.json", R"({
      "components": [{"type": "Turret", "speed": 5, "muzzle": "Barrel/Muzzle", "self": ".", "gun": "Cannon",
                      "slots": [{"gun": "Pea", "ammo": 3}, {"ammo": 1}],
                      "curve": [[0, 0], [1, 10]], "tint": "#ff000080",
                      "onFire": [{"target": ".", "component": "Turret", "method": "Fire"}]}],
      "children": [{"name": "Barrel", "position": [0, 1, 0],
                    "children": [{"name": "Muzzle", "position": [0, 0, 2]}]}]})");
    content = world.runtime().AddSystem(std::make_unique<ContentSystem>(root.string(), registry));
    // Scene loads go through this callback, so tests can call SceneManager as a game would. The
    // background load test replaces it with a pair that also reads ahead.
    SceneManager::SetLoader([this](const std::string& n) { content->LoadScene(n); });
  }
  ~ContentTest() override { std::filesystem::remove_all(root); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next line runs. The folder must be one the constructor made, because a stream does not create
  // folders. An existing file is replaced whole.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
};
}  // namespace

TEST_F(ContentTest, AssetsLoadOnceWithEnumsAndLazyTemplates) {
  auto* cannon = Resources::LoadAsset<Gun>("Cannon");
  ASSERT_NE(cannon, nullptr);
  EXPECT_EQ(cannon->label, "Big");
  EXPECT_EQ(cannon->damage, 40);
  EXPECT_EQ(cannon->kind, Kind::Large);
  EXPECT_EQ(cannon->bullet.name(), "PF Shell");
  // The second lookup must give the same object, and the count below must stay at 1: assets are
  // shared, not copied for each caller.
  EXPECT_EQ(Resources::LoadAsset<Gun>("Cannon"), cannon);
  EXPECT_EQ(cannon->loaded, 1);
  // Asking for an unknown asset in code gives null. The same unknown name in a JSON field is a
  // content error, as the Bazooka case further down shows.
  EXPECT_EQ(Resources::LoadAsset<Gun>("Nope"), nullptr);
  GameObject* shell = Instantiate(cannon->bullet);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->layer(), 8);
  EXPECT_EQ(shell->GetComponent<Turret>()->speed, 9);
}

TEST_F(ContentTest, TemplateInstancesGetTheirOwnReferences) {
  Prefab p = Resources::Load("PF Turret");
  ASSERT_TRUE(p);
  // Quat takes w first, so this is no rotation, while a rotation in JSON is written x, y, z, w.
  // The two copies stand apart so that a reference left pointing at the prototype or at the other
  // copy would give a wrong position.
  GameObject* a = Instantiate(p, Vec3(10, 0, 0), Quat(1, 0, 0, 0));
  GameObject* b = Instantiate(p, Vec3(-10, 0, 0), Quat(1, 0, 0, 0));
  auto* ta = a->GetComponent<Turret>();
  auto* tb = b->GetComponent<Turret>();
  ASSERT_TRUE(ta->muzzle);
  EXPECT_EQ(&ta->muzzle->gameObject(), &a->transform().Find("Barrel/Muzzle")->gameObject());
  // (10, 0, 0) plus the muzzle's (0, 1, 2).
  EXPECT_EQ(ta->muzzle->position(), Vec3(10, 1, 2));
  EXPECT_EQ(tb->muzzle->position(), Vec3(-10, 1, 2));
  EXPECT_EQ(ta->self.Get(), a);
  ASSERT_EQ(ta->slots.size(), 2u);
  EXPECT_EQ(ta->slots[0].gun, Resources::LoadAsset<Gun>("Pea"));
  // A key missing from a list element leaves the member at its C++ default.
  EXPECT_EQ(ta->slots[1].gun, nullptr);
  EXPECT_EQ(ta->slots[1].ammo, 1);
  EXPECT_FLOAT_EQ(ta->curve.Evaluate(0.5f), 5.f);
  EXPECT_NEAR(ta->tint.a, 128 / 255.f, 1e-6f);
  ta->onFire.Invoke();  // bound to the copy, not the prototype
  EXPECT_EQ(ta->fired, 1);
  EXPECT_EQ(tb->fired, 0);
  // The prototype must stay untouched, since later copies are made from it.
  EXPECT_EQ(p.Get<Turret>()->fired, 0);
}

TEST_F(ContentTest, ScenesNestTemplatesWithOverrides) {
  // The override changes speed alone, so the muzzle reference must survive it and still point
  // inside this instance. Spot refers into the template instance from outside, which can work only
  // once the whole tree exists.
  Write("scenes/Field.json", R"({"objects": [
    {"name": "Area", "children": [
      {"template": "PF Turret", "name": "Enemy Turret", "position": [5, 0, 0],
       "overrides": {"Turret": {"speed": 7}}},
      {"name": "Spot", "components": [{"type": "Turret", "muzzle": "/Area/Enemy Turret/Barrel"}]}]}]})");
  SceneManager::LoadScene("Field");
  GameObject* t = GameObject::Find("Area/Enemy Turret");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetComponent<Turret>()->speed, 7);
  EXPECT_EQ(t->GetComponent<Turret>()->muzzle->position(), Vec3(5, 1, 2));
  auto* spot = GameObject::Find("Area/Spot")->GetComponent<Turret>();
  // Barrel is one unit above the instance at (5, 0, 0), hence (5, 1, 0).
  EXPECT_EQ(spot->muzzle->position(), Vec3(5, 1, 0));
}

TEST_F(ContentTest, MalformedContentNamesFileAndPath) {
  struct Case {
    const char* scene;
    const char* path;  // expected JSON path in the error
    const char* expected;  // part of what was expected
  };
  // Each row breaks one thing. The path and expected texts are searched for inside the error, so
  // they may be just a part of it. The row with the trailing comma has a line and column in place
  // of a JSON path, because a document that does not parse has no paths yet.
  const Case cases[] = {
      {R"({"objects": [{"name": "a", "components": [{"type": "Turret", "speed": "fast"}]}]})",
       "$.objects[0].components[0].speed", "a number"},
      {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "$.objects[0].components[0].type",
       "registered component type"},
      {R"({"objects": [{"components": [{"type": "Turret", "sped": 1}]}]})", "$.objects[0].components[0].sped",
       "a field of Turret"},
      {R"({"objects": [{"components": [{"type": "Turret", "muzzle": "Missing"}]}]})",
       "$.objects[0].components[0].muzzle", "an object at the path"},
      {R"({"objects": [{"components": [{"type": "Turret", "gun": "Bazooka"}]}]})", "$.objects[0].components[0].gun",
       "the name of a Gun"},
      {R"({"objects": [{"layer": "Nowhere"}]})", "$.objects[0].layer", "a layer name"},
      {R"({"objects": [{"position": [1, 2]}]})", "$.objects[0].position", "3 numbers"},
      {R"({"objects": [{"template": "PF Missing"}]})", "$.objects[0].template", "a template"},
      {R"({"objects": [{"nmae": "typo"}]})", "$.objects[0].nmae", "object keys"},
      {R"({"objects": [{"name": "a",]})", "line 1, column", "valid JSON"},
      {R"({"objects": [{"components": [{"type": "Turret", "onFire": [{"component": "Turret", "method": "Jump"}]}]}]})",
       "$.objects[0].components[0].onFire[0].method", "a method of Turret"},
      {R"({"objects": [{"components": [{"type": "Turret", "onFire": [{"component": "Turret", "method": "Heat"}]}]}]})",
       "$.objects[0].components[0].onFire[0].method", "an \"argument\" for Turret.Heat"},
      {R"({"objects": [{"components": [{"type": "Turret", "onFire": [{"component": "Turret", "method": "Fire", "argument": 1}]}]}]})",
       "$.objects[0].components[0].onFire[0].argument", "no argument"},
      {R"({"objects": [{"components": [{"type": "Turret", "onFire": [{"component": "Turret", "method": "Heat", "argument": "hot"}]}]}]})",
       "$.objects[0].components[0].onFire[0].argument", "a number"},
  };
  // One content system serves all rows and the same file is rewritten each time. A failed load
  // must therefore leave the system fit for the next, and the file must be read anew.
  for (const Case& c : cases) {
    Write("scenes/Bad.json", c.scene);
    try {
      SceneManager::LoadScene("Bad");
      // Records the failure without leaving the loop, so one row that loads does not hide the rows
      // after it.
      ADD_FAILURE() << "no error for " << c.scene;
    } catch (const ContentError& e) {
      EXPECT_NE(e.file.find("scenes/Bad.json"), std::string::npos) << e.what();
      EXPECT_NE(e.path.find(c.path), std::string::npos) << e.what();
      EXPECT_NE(e.expected.find(c.expected), std::string::npos) << e.what();
    }
  }
  // A scene with no file is an error, where a template with no file is null.
  EXPECT_THROW(SceneManager::LoadScene("Absent"), ContentError);
}

// Content that used to wrap numbers, exhaust memory or the stack, or reach outside its
// folder: each is a content error naming the file and the place.
TEST_F(ContentTest, ContentCannotBringTheMachineDownOrLeaveItsFolder) {
  // Wraps a list of fields in a one-object scene: "barrels": -1 becomes the second key of a Turret
  // at $.objects[0].components[0].
  auto turret = [](const std::string& fields) {
    return R"({"objects": [{"components": [{"type": "Turret", )" + fields + "}]}]}";
  };
  std::string deepObjects = R"({"name": "n"})";
  // This gives 101 objects inside one another, over the limit of 64. Each level adds an object and
  // an array, about 200 levels of JSON in all, which stays under the limit of 256, so it is the
  // object limit that must answer.
  for (int i = 0; i < 100; ++i) deepObjects = R"({"children": [)" + deepObjects + "]}";
  std::string deepJson = "0";
  for (int i = 0; i < 20000; ++i) deepJson = "[" + deepJson + "]";
  // A chain of templates, each made of the next one.
  for (int i = 0; i < 40; ++i)
    Write("templates/Link " + std::to_string(i) + ".json",
          R"({"children": [{"template": "Link )" + std::to_string(i + 1) + R"("}]})");
  // Ends the chain with a real file, so the error can come from the chain's length and not from a
  // missing template.
  Write("templates/Link 40.json", "{}");
  struct Case {
    std::string scene;
    const char* path;
    const char* expected;
    const char* file = "scenes/Bad.json";
  };
  // The numbers are chosen for what a careless conversion would make of them. 1e400 does not fit a
  // double and fails in the parse, at "$", while -1e300 fits a double but not a float and fails at
  // its field. In 32 bits 3000000000 would wrap to -1294967296, 18446744073709551615 to -1, and
  // layer 4294967296 to 0, a valid layer. The text "templates/Link 1" also matches Link 10 to Link
  // 19, so the exact link where the chain stops is left open.
  const Case cases[] = {
      {turret(R"("speed": 1e400)"), "$", "numbers within range"},
      {turret(R"("speed": -1e300)"), "$.objects[0].components[0].speed", "a number from"},
      {turret(R"("slots": [{"ammo": 3e9}])"), "$.objects[0].components[0].slots[0].ammo", "a whole number from"},
      {turret(R"("slots": [{"ammo": 3000000000}])"), "$.objects[0].components[0].slots[0].ammo", "to 2147483647"},
      {turret(R"("slots": [{"ammo": -9223372036854775808}])"), "slots[0].ammo", "a whole number from"},
      {turret(R"("slots": [{"ammo": 18446744073709551615}])"), "slots[0].ammo", "a whole number from"},
      {R"({"objects": [{"layer": 1e300}]})", "$.objects[0].layer", "a whole number"},
      {R"({"objects": [{"layer": 4294967296}]})", "$.objects[0].layer", "a whole number"},
      {turret(R"("kind": 7)"), "$.objects[0].components[0].kind", "one of the numbers of Kind"},
      {turret(R"("kind": 1e10)"), "$.objects[0].components[0].kind", "a whole number"},
      {turret(R"("barrels": 100000)"), "$.objects[0].components[0].barrels", "a number from 0 to 8"},
      {turret(R"("barrels": -1)"), "$.objects[0].components[0].barrels", "a number from 0 to 8"},
      {R"({"objects": [)" + deepObjects + "]}", "$.objects[0]", "objects nested at most"},
      {R"({"objects": [{"position": )" + deepJson + "}]}", "$", "JSON nested at most"},
      {R"({"objects": [{"template": "Link 0"}]})", "$.children[0].template", "templates used inside templates at most",
       "templates/Link 1"},
      {R"({"objects": [{"template": "../../outside"}]})", "$.objects[0].template", "a plain name"},
      {R"({"objects": [{"template": "sub/PF Shell"}]})", "$.objects[0].template", "a plain name"},
      {R"({"objects": [{"template": "..\\PF Shell"}]})", "$.objects[0].template", "a plain name"},
      {turret(R"("shot": "../templates/PF Shell")"), "$.objects[0].components[0].shot", "a plain name"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, cut short because the nested scenes run to tens of
    // thousands of characters.
    SCOPED_TRACE(c.scene.substr(0, 120));
    Write("scenes/Bad.json", c.scene);
    try {
      SceneManager::LoadScene("Bad");
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_NE(e.file.find(c.file), std::string::npos) << e.what();
      EXPECT_NE(e.path.find(c.path), std::string::npos) << e.what();
      EXPECT_NE(e.expected.find(c.expected), std::string::npos) << e.what();
    }
  }
  // The loader asked directly for a name that leaves the folder finds nothing.
  std::ofstream(root.parent_path() / "outside.json") << "{}";
  EXPECT_EQ(content->LoadTemplate("../outside"), nullptr);
  // The loop above left scenes/Bad.json in place, so this path does lead to a file. The answer
  // must come from the rule on names, not from a look at the disk.
  EXPECT_FALSE(content->SceneExists("../scenes/Bad"));
  EXPECT_THROW(content->LoadScene("../" + root.filename().string() + "/scenes/Bad"), ContentError);
  std::filesystem::remove(root.parent_path() / "outside.json");
}

TEST_F(ContentTest, ErrorLinesCarryNoTerminalControls) {
  // The doubled backslashes put JSON escapes in the file, so the parser turns them into real
  // escape and bell characters. As an unknown key they then end up in the error text.
  Write("scenes/Bad.json", "{\"objects\": [{\"\\u001b[2J\\u001b]0;owned\\u0007\": 1}]}");
  try {
    SceneManager::LoadScene("Bad");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    std::string line = e.what();
    // Without the cast, bytes above 0x7f would be negative where char is signed and fail the test.
    // The bound also rules out line breaks, so the message stays on one line.
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    EXPECT_NE(line.find("\\x1b[2J"), std::string::npos) << line;
  }
}

TEST_F(ContentTest, BadAssetFilesAreReportedWhenIndexed) {
  Write("data/bad.json", R"({"type": "Gun", "name": "Cannon"})");  // a second Cannon
  try {
    // Asks for Pea although the clash is over Cannon: the first asset lookup indexes the whole
    // data folder, and that is when the duplicate shows. The file was written after the content
    // system was made, so indexing cannot happen in its constructor.
    Resources::LoadAsset<Gun>("Pea");
    ADD_FAILURE() << "duplicate asset name not reported";
  } catch (const ContentError& e) {
    EXPECT_NE(e.expected.find("a name not used by another Gun"), std::string::npos) << e.what();
  }
}

TEST_F(ContentTest, ATemplateNamedInAFieldReadsAsSetBeforeItsFirstCopy) {
  auto* cannon = Resources::LoadAsset<Gun>("Cannon");
  ASSERT_NE(cannon, nullptr);
  // Nothing has been instantiated yet, so the test for truth has to find the template by its name.
  EXPECT_TRUE(cannon->bullet) << "a shooter tests its template before firing";
  ASSERT_NE(cannon->bullet.Get<Turret>(), nullptr) << "and reads its fields from it";
  EXPECT_EQ(cannon->bullet.Get<Turret>()->speed, 9);
  // A name alone is not enough to read as set; it must lead to a template file.
  EXPECT_FALSE(Prefab(nullptr, "PF Nowhere"));
  EXPECT_FALSE(Prefab());
}

// Without a content system a template name behaves like one with no file: false when tested, null
// when instantiated, and no exception.
TEST(ContentWithoutSystemTest, TemplatesReadAsMissingWhenNoContentIsInstalled) {
  engine::testing::World world;
  EXPECT_FALSE(Resources::Load("SYS Haptic Center"));
  EXPECT_FALSE(Prefab(nullptr, "PF Shell"));
  EXPECT_EQ(Instantiate(Prefab(nullptr, "PF Shell")), nullptr);
}

TEST_F(ContentTest, EventsPassTheirArgumentToOneArgumentMethods) {
  // The bindings give no target, and the calls still reach the Turret on the object that holds the
  // event. Fire takes no argument and is listed without one, since either mismatch is a content
  // error.
  Write("scenes/Args.json", R"({"objects": [{"name": "T", "components": [{"type": "Turret", "onFire": [
    {"component": "Turret", "method": "Heat", "argument": 2.5},
    {"component": "Turret", "method": "Say", "argument": "boom"},
    {"component": "Turret", "method": "Fire"}]}]}]})");
  SceneManager::LoadScene("Args");
  auto* t = GameObject::Find("T")->GetComponent<Turret>();
  t->onFire.Invoke();
  t->onFire.Invoke();
  // Two calls of 2.5 each. The argument is kept with the binding and passed again on each Invoke.
  EXPECT_FLOAT_EQ(t->heat, 5.f);
  EXPECT_EQ(t->said, "boomboom");
  EXPECT_EQ(t->fired, 2);
}

TEST_F(ContentTest, NestingIsCountedOutsideStringsOnly) {
  // Brackets and escaped quotes inside a string nest nothing.
  const std::string name = std::string(300, '[') + "\\\" {" + std::string(300, '{');
  // The name holds 601 opening brackets, well over the limit of 256, so the scene loads only if
  // brackets inside strings are not counted.
  Write("scenes/Brackets.json", R"({"objects": [{"name": ")" + name + R"("}]})");
  SceneManager::LoadScene("Brackets");
  EXPECT_NE(GameObject::Find(std::string(300, '[') + "\" {" + std::string(300, '{')), nullptr);
  // A string that ends in an escaped backslash ends there: the nesting after it counts.
  std::string deep = "1";
  for (int i = 0; i < 20000; ++i) deep = "[" + deep + "]";
  // The file has two backslashes before the closing quote. A scan that took the second one as
  // escaping the quote would lose track of where strings end, place all 20000 brackets inside one,
  // and miss the depth.
  Write("scenes/Deep.json", R"({"objects": [{"name": "ends in \\", "position": )" + deep + "}]}");
  try {
    SceneManager::LoadScene("Deep");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(e.expected.find("JSON nested at most"), std::string::npos) << e.what();
  }
}

TEST_F(ContentTest, ABackgroundLoadBuildsTheSceneFileAsItIsWhenItSwitches) {
  SceneManager::SetLoader([this](const std::string& n) { content->LoadScene(n); },
                          [this](const std::string& n) { return ReadAheadSteps(*content, n); });
  // Each case uses templates of its own: one loaded before would take no step.
  int round = 0;
  // Writes three empty templates named for the round and returns the matching scene entries. They
  // give the read-ahead several steps of work, which leaves a gap between reading the scene and
  // switching to it.
  auto uses = [&] {
    std::string list;
    for (const char* t : {"PF A", "PF B", "PF C"}) {
      const std::string name = t + std::to_string(round);
      Write("templates/" + name + ".json", "{}");
      list += std::string(list.empty() ? "" : ", ") + R"({"template": ")" + name + R"("})";
    }
    return list;
  };
  // A null in built means the switch must throw.
  struct Case {
    const char* what;
    std::string after;  // written once the read-ahead has read the scene, before the switch
    const char* built;
  };
  const Case cases[] = {
      {"unchanged", "", "First"},
      {"changed", R"({"objects": [{"name": "Second, longer"}]})", "Second, longer"},
      {"broken", R"({"objects": [}, {"name": "Third"}]})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    Write("scenes/Ahead.json", R"({"objects": [{"name": "First"}, )" + uses() + "]}");
    auto op = SceneManager::LoadSceneAsync("Ahead");
    world.Step(2);  // the list of steps, then the scene read ahead with the first template
    ASSERT_FALSE(op->isDone);
    // The new text differs in size from the first document. Size and time stamp are what is kept
    // beside a document read ahead, so the change can be noticed even if both writes share a time
    // stamp.
    if (!c.after.empty()) Write("scenes/Ahead.json", c.after);
    if (!c.built) {
      // The copy read ahead was valid, so the error shows that the file on disk at the switch is
      // what counts. It comes out of the world's step, as no load call is on the stack by then.
      EXPECT_THROW(world.Step(2), ContentError);
      continue;
    }
    world.Step(2);
    ASSERT_TRUE(op->isDone);
    EXPECT_NE(GameObject::Find(c.built), nullptr);
    // The other version must not be there. In the second round this also requires the scene from
    // the first round to be gone.
    EXPECT_EQ(GameObject::Find(std::string(c.built) == "First" ? "Second, longer" : "First"), nullptr);
  }
}

TEST_F(ContentTest, ABackgroundLoadReadsAheadEveryTemplateTheSceneReaches) {
  // The string "../PF Shell" is here to be passed over: it is not a plain name, so it must not
  // lead to PF Shell.
  Write("templates/PF Base.json", R"({"children": [{"template": "PF Turret"}, {"name": "../PF Shell"}]})");
  Write("scenes/Reach.json", R"({"objects": [{"template": "PF Base"}, {"name": "Note", "components": []},
    {"name": "Spare", "components": [{"type": "Turret", "speed": 1}]}]})");
  // PF Base by the scene, PF Turret through PF Base; PF Shell is named only inside a data
  // asset, which loads its own templates.
  auto used = content->TemplatesUsedBy("Reach");
  EXPECT_EQ(used, (std::vector<std::string>{"PF Base", "PF Turret"}));
  EXPECT_EQ(content->TemplatesUsedBy("Reach"), used) << "read again from what was kept";
  // A file changed since (as an editor saves it) is read anew.
  Write("templates/PF Base.json", R"({"children": [{"name": "Plain"}]})");
  // PF Turret drops out as well, since nothing names it any more. What was kept for a file must
  // not outlive a change to that file.
  EXPECT_EQ(content->TemplatesUsedBy("Reach"), (std::vector<std::string>{"PF Base"}));
  // So is a template file added since: any string of the scene may name one.
  Write("templates/Note.json", R"({"name": "A note"})");
  // Note was a plain string in the scene during the calls before this one. That it matched no
  // template then must not be remembered, though the scene file itself has not changed.
  EXPECT_EQ(content->TemplatesUsedBy("Reach"), (std::vector<std::string>{"PF Base", "Note"}));
}

TEST_F(ContentTest, ALoadReadiesTheTemplatesPlayMakesThatNoSceneNames) {
  // A shot named only by the player's gun, and the spark the shot names.
  Write("templates/PF Shell.json", R"({"components": [{"type": "Turret", "shot": "PF Spark"}]})");
  Write("templates/PF Spark.json", "{}");
  Write("templates/PF Flare.json", "{}");
  Write("scenes/Field.json", R"({"objects": [{"name": "Plain"}]})");
  // The second entry has no file and must be dropped without an error, since the source may return
  // any strings.
  std::vector<std::string> loadout{"PF Shell", "not a template"};
  // Captures the list by reference, so the entry pushed further down is seen the next time the
  // source is asked.
  content->SetTemplateSource([&](const std::string&) { return loadout; });
  EXPECT_EQ(content->TemplatesUsedBy("Field"), (std::vector<std::string>{"PF Shell", "PF Spark"}));
  // A load at once has them ready before the scene's first frame, and nothing else.
  SceneManager::LoadScene("Field");
  EXPECT_TRUE(content->IsTemplateLoaded("PF Shell"));
  EXPECT_TRUE(content->IsTemplateLoaded("PF Spark"));
  EXPECT_FALSE(content->IsTemplateLoaded("PF Flare"));
  EXPECT_FALSE(content->IsTemplateLoaded("PF Turret"));
  // A background load spends steps only on what is not loaded yet: the scene's read, the flare.
  loadout.push_back("PF Flare");
  // PF Shell and PF Spark are loaded by now and take no step. The list is fixed when this returns,
  // so it has to be made after the push.
  auto steps = ReadAheadSteps(*content, "Field");
  EXPECT_EQ(steps.size(), 2u);
  for (auto& step : steps) step();
  EXPECT_TRUE(content->IsTemplateLoaded("PF Flare"));
  // This list includes the names it started from and those already loaded, unlike the steps above.
  EXPECT_EQ(content->TemplatesReachedFrom({"PF Shell"}), (std::vector<std::string>{"PF Shell", "PF Spark"}));
}

TEST_F(ContentTest, TemplatesLoadedWithWhatTheyNameAreNotReadAgain) {
  Write("templates/PF Shell.json", R"({"components": [{"type": "Turret", "shot": "PF Spark"}]})");
  Write("templates/PF Spark.json", "{}");
  // Loads PF Shell and PF Spark and remembers PF Shell as a name walked from. PF Spark is loaded
  // but was not itself a starting name, which the last check depends on.
  content->LoadTemplatesReachedFrom({"PF Shell"});
  EXPECT_TRUE(content->IsTemplateLoaded("PF Spark"));
  // Were the files looked at again, the broken template the shell now names would fail.
  Write("templates/PF Broken.json", "{");
  Write("templates/PF Shell.json", R"({"components": [{"type": "Turret", "shot": "PF Broken"}]})");
  EXPECT_NO_THROW(content->LoadTemplatesReachedFrom({"PF Shell"}));
  // PF Spark is a new starting name, so the walk runs again. It reads the changed PF Shell,
  // reaches PF Broken and fails on its unclosed brace; PF Spark's own file is empty and could not
  // cause this.
  EXPECT_THROW(content->LoadTemplatesReachedFrom({"PF Shell", "PF Spark"}), ContentError)
      << "a name not walked from before is";
}

// Uses a registry of its own, so the clash does not touch the global one. The name alone decides:
// an asset may not take a component's name either.
TEST(RegistryTest, ASecondRegistrationOfATypeIsAnErrorNamingIt) {
  Registry r;
  r.Component<Turret>("Turret").Field("speed", &Turret::speed);
  struct Case {
    const char* what;
    std::function<void()> again;
  };
  for (const Case& c : std::vector<Case>{
           {"same name, same type", [&] { r.Component<Turret>("Turret"); }},
           {"same name, other type", [&] { r.Asset<Gun>("Turret"); }},
       }) {
    try {
      c.again();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("Turret"), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // The first registration keeps its fields.
  ASSERT_NE(r.Find("Turret"), nullptr);
  EXPECT_NE(r.Find("Turret")->FindField("speed"), nullptr);
}
