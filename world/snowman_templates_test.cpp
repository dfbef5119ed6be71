// The shipped snowman templates: the area breeds snowmen that walk the ground, and a shot
// that breaks one loose removes it and lowers the count.
#include <gtest/gtest.h>

#include "audio/register.h"
#include "battle/register.h"
#include "engine/anim/animator.h"
#include "engine/content/content_system.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/register.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/register.h"
#include "engine/rig/register.h"
#include "engine/testing/world.h"
#include "fx/register.h"
#include "tween/register.h"
#include "world/register.h"
#include "world/scenery_register.h"
#include "world/snowman.h"
#include "world/snowman_area.h"

namespace patroller {
namespace {

using engine::GameObject;

// Runs the project's own content in place of hand-made objects: the area and its snowmen are
// loaded by name, so their components and values come from the templates.
class SnowmanTemplatesTest : public ::testing::Test {
 protected:
  // A template may use components from any of these modules, so all of them are registered before
  // the content system is given the registry. The layer check is non-fatal because gtest's ASSERT
  // macros cannot be used in a constructor.
  SnowmanTemplatesTest() {
    std::string error;
    EXPECT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    engine::RegisterPhysics(registry);
    engine::RegisterRender(registry);
    engine::RegisterRig(registry);
    engine::RegisterAnim(registry);
    engine::RegisterNav(registry);
    RegisterAudio(registry);
    RegisterBattleData(registry);
    RegisterTweenUtils(registry);
    RegisterFx(registry);
    RegisterWorld(registry);
    RegisterScenery(registry);
    w.runtime().AddSystem(
        std::make_unique<engine::content::ContentSystem>(std::string(PATROLLER_SOURCE_DIR) + "/content", registry));
    engine::InstallNav(w.runtime());
  }
  ~SnowmanTemplatesTest() override { engine::LayerMask::ResetToDefaults(); }

  // Deferred objects are skipped as well: a template that has not been awakened may hold a Snowman
  // that was never spawned or counted.
  static std::vector<Snowman*> Alive() {
    std::vector<Snowman*> out;
    for (Snowman* s : engine::FindObjectsOfType<Snowman>())
      if (!s->gameObject().isDeferred() && !s->gameObject().IsMarkedForDestroy()) out.push_back(s);
    return out;
  }

  // Declared before the world and thus destroyed after it, so the registry is still there while
  // the world and its content system are taken down.
  engine::Registry registry;
  engine::testing::World w{11};
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
};

TEST_F(SnowmanTemplatesTest, AreaBreedsWalkingSnowmenAndAShotMeltsOne) {
  GameObject* ground = GameObject::Create("Ground");
  ground->SetLayer(engine::LayerMask::NameToLayer("Ground"));
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {200, 1, 200};
  GameObject* block = GameObject::Create("Barracks");
  block->SetLayer(engine::LayerMask::NameToLayer("Building"));
  // Stands on the origin, the very centre RandomPos draws around, and covers x and z from -4 to 4.
  // Many draws would therefore fall inside it if the walkable area did not keep them out.
  block->transform().SetPosition({0, 2, 0});
  block->AddComponent<engine::BoxCollider>()->size = {8, 4, 8};

  engine::Prefab areaPrefab = engine::Resources::Load("PF Snowman Area");
  ASSERT_TRUE(areaPrefab);
  GameObject* areaObj = engine::Instantiate(areaPrefab);
  auto* area = areaObj->GetComponent<SnowmanArea>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(SnowmanArea::instance.Get(), area);
  ASSERT_EQ(area->snowmanPrefabs.size(), 2u);
  // RandomPos reads nothing but the radius, so the collider can do its work while disabled.
  EXPECT_FALSE(areaObj->GetComponent<engine::SphereCollider>()->enabled())
      << "the area's sphere only gives a radius; as a live trigger it would meet every shot's overlap";

  w.StepSeconds(8);
  auto alive = Alive();
  // Each snowman found must have been counted, or the drop by one checked at the end would mean
  // little.
  ASSERT_EQ(static_cast<int>(alive.size()), area->SnowmanCount());
  EXPECT_GE(alive.size(), 4u);
  int walking = 0;
  for (Snowman* s : alive) {
    engine::Vec3 p = s->transform().position();
    EXPECT_NEAR(p.y, 0, 0.3f);
    EXPECT_FALSE(std::abs(p.x) < 4 && std::abs(p.z) < 4) << "inside the barracks";
    if (s->GetComponent<engine::NavMeshAgent>()->hasPath()) ++walking;
  }
  // One walker is enough, since others may have arrived and be waiting for their next switch.
  EXPECT_GT(walking, 0);

  // What a projectile's break sphere does to a piece on the layer "Building".
  const int before = area->SnowmanCount();
  auto* rb = alive[0]->GetComponent<engine::Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(alive[0]->gameObject().layer(), engine::LayerMask::NameToLayer("Building"));
  rb->SetIsKinematic(false);
  // Gives the loosened snowman time to be removed; its OnDestroy then lowers the area's count by
  // one.
  w.Step(2);
  EXPECT_EQ(area->SnowmanCount(), before - 1);
}

}  // namespace
}  // namespace patroller
