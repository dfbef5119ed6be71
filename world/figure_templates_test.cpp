// The shipped scenery and figure templates: the snowman area breeds snowmen that walk the
// ground and a shot melts one; a soldier's ragdoll goes limp in one piece and drops its gun.
#include <gtest/gtest.h>

#include "app/register.h"
#include "engine/anim/animator.h"
#include "engine/content/content_system.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/world.h"
#include "fx/fx_ragdoll.h"
#include "fx/fx_utils.h"
#include "world/enemy.h"
#include "world/enemy_weapon.h"
#include "world/snowman.h"
#include "world/snowman_area.h"

namespace patroller {
namespace {

using engine::GameObject;

// Runs against the content folder in the source tree, so a changed template or layer file can fail
// these tests without any change in code. Each test gets its own world, with physics, content and
// navigation installed.
class FigureTemplatesTest : public ::testing::Test {
 protected:
  // The member initialisers have already installed physics when this body runs. Layers are loaded
  // first and the component types are registered before the content system is built on that
  // registry.
  FigureTemplatesTest() {
    std::string error;
    EXPECT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    RegisterGame(registry);
    w.runtime().AddSystem(
        std::make_unique<engine::content::ContentSystem>(std::string(PATROLLER_SOURCE_DIR) + "/content", registry));
    engine::InstallNav(w.runtime());
  }
  // The layer table is global, so it is put back for tests that run later in the same process.
  ~FigureTemplatesTest() override { engine::LayerMask::ResetToDefaults(); }

  // The search also returns objects that are not in play, so two kinds are left out: deferred
  // ones, which is how prefab prototypes are created, and those already marked for destruction.
  static std::vector<Snowman*> Alive() {
    std::vector<Snowman*> out;
    for (Snowman* s : engine::FindObjectsOfType<Snowman>())
      if (!s->gameObject().IsDeferred() && !s->gameObject().IsMarkedForDestroy()) out.push_back(s);
    return out;
  }

  // Order matters: members are destroyed in reverse, so the registry outlives the world whose
  // content system was built on it, and `physics` needs `w` to exist before its initialiser runs.
  engine::Registry registry;
  engine::testing::World w{11};
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
};

TEST_F(FigureTemplatesTest, AreaBreedsWalkingSnowmenAndAShotMeltsOne) {
  GameObject* ground = GameObject::Create("Ground");
  ground->SetLayer(engine::LayerMask::NameToLayer("Ground"));
  // The box is 1 thick and centred at -0.5, so its top is at y = 0, the height the snowmen are
  // checked against.
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {200, 1, 200};
  GameObject* block = GameObject::Create("Barracks");
  block->SetLayer(engine::LayerMask::NameToLayer("Building"));
  // Covers x and z from -4 to 4 and reaches up to y = 4, so the height check below also rules out
  // a snowman on the roof.
  block->transform().SetPosition({0, 2, 0});
  block->AddComponent<engine::BoxCollider>()->size = {8, 4, 8};

  engine::Prefab areaPrefab = engine::Resources::Load("PF Snowman Area");
  ASSERT_TRUE(areaPrefab);
  GameObject* areaObj = engine::Instantiate(areaPrefab);
  auto* area = areaObj->GetComponent<SnowmanArea>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(SnowmanArea::instance.Get(), area);
  ASSERT_EQ(area->snowmanPrefabs.size(), 2u);
  EXPECT_FALSE(areaObj->GetComponent<engine::SphereCollider>()->IsEnabled())
      << "the area's sphere only gives a radius; as a live trigger it would meet every shot's overlap";

  w.StepSeconds(8);
  auto alive = Alive();
  // The area's own count must agree with what is really in the scene.
  ASSERT_EQ(static_cast<int>(alive.size()), area->SnowmanCount());
  EXPECT_GE(alive.size(), 4u);
  int walking = 0;
  for (Snowman* s : alive) {
    engine::Vec3 p = s->transform().position();
    EXPECT_NEAR(p.y, 0, 0.3f);
    EXPECT_FALSE(std::abs(p.x) < 4 && std::abs(p.z) < 4) << "inside the barracks";
    // Counted rather than required of each one, since a snowman may be between two walks at this
    // moment.
    if (s->GetComponent<engine::NavMeshAgent>()->HasPath()) ++walking;
  }
  EXPECT_GT(walking, 0);

  // What a projectile's break sphere does to a piece on the layer "Building".
  const int before = area->SnowmanCount();
  auto* rb = alive[0]->GetComponent<engine::Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(alive[0]->gameObject().layer(), engine::LayerMask::NameToLayer("Building"));
  // Letting physics take over the body is what stands for the hit: the snowman has to notice it
  // and leave the area's count within two frames.
  rb->SetIsKinematic(false);
  w.Step(2);
  EXPECT_EQ(area->SnowmanCount(), before - 1);
}

TEST_F(FigureTemplatesTest, SoldierRagdollFallsInOnePieceAndDropsItsGun) {
  GameObject* ground = GameObject::Create("Ground");
  ground->SetLayer(engine::LayerMask::NameToLayer("Ground"));
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
  GameObject* soldier = engine::Instantiate(engine::Resources::Load("PF Soldier"), {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(soldier, nullptr);
  auto* ragdoll = soldier->GetComponent<FXRagdoll>();
  ASSERT_NE(ragdoll, nullptr);
  auto* enemy = soldier->GetComponent<Enemy>();
  ASSERT_NE(enemy, nullptr);
  for (const engine::Prefab* fx : {&enemy->bloodFxPrefab, &enemy->bloodGreenFxPrefab, &enemy->burnFxPrefab})
    EXPECT_NE(fx->Get<FXUtils>(), nullptr) << fx->name();
  EXPECT_NE(soldier->GetComponentInChildren<EnemyWeapon>()->muzzleFlarePrefab.Get<FXUtils>(), nullptr);
  ASSERT_EQ(ragdoll->rigidbodies.size(), 6u);
  ASSERT_NE(ragdoll->rigBuilder.Get(), nullptr) << "the pose rig is found on the soldier";
  w.StepSeconds(1);
  engine::Transform* pelvis = soldier->transform().Find("Pelvis");
  engine::Transform* head = soldier->transform().Find("Pelvis/Head");
  EXPECT_NEAR(pelvis->position().y, 0.9f, 0.05f) << "alive, it stands";
  // While the soldier lives its bodies follow the pose instead of the physics, and as triggers
  // they push nothing away.
  for (auto& rb : ragdoll->rigidbodies) {
    EXPECT_TRUE(rb->IsKinematic());
    EXPECT_TRUE(rb->GetComponent<engine::Collider>()->isTrigger);
  }

  ragdoll->SetEnableRagdoll(true);
  // The pose rig has to let go, or it would keep writing to the limbs that physics now moves.
  EXPECT_FALSE(ragdoll->rigBuilder->IsEnabled());
  w.StepSeconds(3);
  // The pelvis starts near 0.9, so anything below 0.5 means that it fell. The ground is at 0, and
  // the lower limit leaves 0.1 for sinking in at contact.
  EXPECT_LT(pelvis->position().y, 0.5f) << "it lies down";
  EXPECT_GT(pelvis->position().y, -0.1f) << "on the ground, not through it";
  EXPECT_LT(glm::length(head->position() - pelvis->position()), 1.2f) << "the joints hold it together";
  GameObject* gun = nullptr;
  // Only root objects are searched: a gun still in the soldier's hands hangs below the soldier and
  // would not be found here.
  for (auto& r : w.runtime().ActiveScene().roots())
    if (r->name == "Gun") gun = r.get();
  ASSERT_NE(gun, nullptr) << "the gun fell off as a loose copy";
  EXPECT_LT(gun->transform().position().y, 0.4f);
  EXPECT_GT(gun->transform().position().y, -0.1f);
}

// Killed soldiers must come to rest and sleep, or every ragdoll of a battle stays in the
// solver to its end (and keeps whatever touches it awake too). Two lie where they fell,
// two are thrown by a blast, one against the other.
TEST_F(FigureTemplatesTest, SoldierRagdollsComeToRestAndSleep) {
  GameObject* ground = GameObject::Create("Ground");
  ground->SetLayer(engine::LayerMask::NameToLayer("Ground"));
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
  std::vector<FXRagdoll*> ragdolls;
  // They stand at x = 0, 3, 6 and 9, each turned 0.7 radians further than the last, so that the
  // falls differ.
  for (int i = 0; i < 4; ++i) {
    GameObject* s = engine::Instantiate(engine::Resources::Load("PF Soldier"), {i * 3.f, 0, 0},
                                        engine::Quat(engine::Vec3(0, 0.7f * static_cast<float>(i), 0)));
    ragdolls.push_back(s->GetComponent<FXRagdoll>());
    ASSERT_NE(ragdolls.back(), nullptr);
  }
  w.StepSeconds(1);
  for (size_t i = 0; i < ragdolls.size(); ++i) {
    ragdolls[i]->SetEnableRagdoll(true);
    // Soldiers 0 and 2 just collapse. For 1 and 3 the blast is 1 unit away on the +x side, so it
    // throws them towards the neighbour at lower x.
    if (i % 2 == 0) continue;
    const engine::Vec3 blast = ragdolls[i]->transform().position() + engine::Vec3(1, 0, 0);
    for (auto& rb : ragdolls[i]->rigidbodies) rb->AddExplosionForce(40, blast, 5, 1);
  }
  // Time to fall, slide and settle. A single body still awake fails the test, as each one is
  // checked.
  w.StepSeconds(10);
  for (size_t i = 0; i < ragdolls.size(); ++i)
    for (auto& rb : ragdolls[i]->rigidbodies) {
      EXPECT_TRUE(rb->IsSleeping()) << "soldier " << i << " " << rb->gameObject().name << " still moves at "
                                    << glm::length(rb->velocity()) << " m/s, " << glm::length(rb->angularVelocity())
                                    << " rad/s";
      EXPECT_GT(rb->transform().position().y, -0.1f) << "on the ground, not through it";
    }
}

}  // namespace
}  // namespace patroller
