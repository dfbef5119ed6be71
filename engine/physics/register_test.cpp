/*
 * Writes JSON templates into a temporary directory, loads them through the content system and
 * checks what the physics components make of them. One test follows a crate from its prototype
 * through an instance and copies of that instance, counting bodies to show that none is shared or
 * left behind. The other loads an enum name that does not exist and expects an error naming the
 * file and the field. The fixture registers the physics types and adds the content system before a
 * test loads anything.
 */
#include "engine/physics/register.h"

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/content/value.h"
#include "engine/physics/test_scene.h"

namespace engine::physics_test {
namespace {

// Physics components placed by content, then copied and simulated.
class RegisterTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    // The process id keeps test processes running side by side from overwriting or removing each
    // other's templates.
    root = std::filesystem::temp_directory_path() / ("patroller-physics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "templates");
    RegisterPhysics(registry);
    w.runtime().AddSystem(std::make_unique<content::ContentSystem>(root.string(), registry));
  }
  void TearDown() override {
    std::filesystem::remove_all(root);
    PhysicsFixture::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed before a test goes on to load
    // it.
    std::ofstream(root / "templates" / (name + ".json")) << text;
  }
  std::filesystem::path root;
  Registry registry;
};

TEST_F(RegisterTest, ContentSetsTheFieldsAndCopiesGetTheirOwnBodies) {
  Write("PF Crate", R"({"layer": "Debris", "components": [
      {"type": "Rigidbody", "mass": 2.5, "drag": 0.5, "useGravity": true,
       "collisionDetectionMode": "Continuous", "constraints": "FreezeRotation"},
      {"type": "BoxCollider", "size": [2, 1, 1], "center": [0, 0.5, 0]}],
    "children": [{"name": "Sensor", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 3}]}]})");
  Prefab crate = Resources::Load("PF Crate");
  ASSERT_TRUE(crate);
  auto* proto = crate.Get<Rigidbody>();
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->mass(), 2.5f);
  EXPECT_EQ(proto->drag(), 0.5f);
  EXPECT_EQ(proto->collisionDetectionMode(), CollisionDetectionMode::Continuous);
  EXPECT_EQ(proto->constraints(), RigidbodyConstraints::FreezeRotation);
  auto* box = crate.prototype()->GetComponent<BoxCollider>();
  EXPECT_EQ(box->size, Vec3(2, 1, 1));
  EXPECT_EQ(box->center, Vec3(0, 0.5f, 0));
  EXPECT_EQ(crate.prototype()->layer(), LayerMask::NameToLayer("Debris"));
  physics.Sync();
  EXPECT_EQ(physics.BodyCount(), 0u) << "a template's prototype is not in the world";

  Ground();
  GameObject* a = Instantiate(crate, {0, 3, 0}, Quat(1, 0, 0, 0));
  // A copy made before the original's body exists (it is still waiting for the step).
  GameObject* early = Instantiate(*a, {-5, 3, 0}, Quat(1, 0, 0, 0));
  // Long enough for `a` to get its body but not to land, so the next copy is taken from an object
  // in motion.
  w.StepSeconds(0.1);
  GameObject* b = Instantiate(*a, {5, 3, 0}, Quat(1, 0, 0, 0));  // a copy of a live object
  w.StepSeconds(3);
  // The trigger child counts as a body of its own although it has no Rigidbody: 1 + 3 * 2 = 7.
  EXPECT_EQ(physics.BodyCount(), 7u) << "ground, three crates, three sensors";
  EXPECT_NEAR(early->transform().position().y, 0.f, 0.03f);
  // The box's centre sits 0.5 above the origin, so the origin rests at the ground.
  EXPECT_NEAR(a->transform().position().y, 0.f, 0.03f);
  EXPECT_NEAR(b->transform().position().y, 0.f, 0.03f);
  EXPECT_NEAR(b->transform().position().x, 5.f, 0.05f);
  Destroy(a);
  w.Step(1);
  // Lifted off the ground, `b` has to fall again: a transform merely left at 0 would not pass the
  // check below.
  b->transform().SetPosition({5, 2, 0});
  w.StepSeconds(2);
  EXPECT_NEAR(b->transform().position().y, 0.f, 0.03f) << "the copy lives on after the original goes";
  // The destroyed crate takes its sensor's body along: 7 - 2 = 5.
  EXPECT_EQ(physics.BodyCount(), 5u);
}

TEST_F(RegisterTest, BadEnumValueIsAContentError) {
  Write("PF Bad", R"({"components": [{"type": "Rigidbody", "collisionDetectionMode": "Sideways"}]})");
  try {
    Resources::Load("PF Bad");
    FAIL() << "no error";
  } catch (const content::ContentError& e) {
    // A substring is enough here, as the directory differs from process to process.
    EXPECT_NE(e.file.find("PF Bad.json"), std::string::npos);
    EXPECT_NE(e.path.find("collisionDetectionMode"), std::string::npos) << e.path;
  }
}

}  // namespace
}  // namespace engine::physics_test
