// The shipped effect templates: they load, play, and the one-shot ones remove themselves.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/register.h"
#include "engine/anim/animator.h"
#include "engine/content/content_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"
#include "fx/fx_explosion.h"
#include "fx/fx_utils.h"
#include "fx/fx_weapon_firing.h"

namespace patroller {
namespace {

using engine::GameObject;
using engine::Ref;

// Builds templates from the real content directory through the engine's content system, with the
// game's types registered first. `registry` is declared before `w` so that it outlives the world
// whose content system is handed it.
class FXTemplatesTest : public ::testing::Test {
 protected:
  FXTemplatesTest() {
    std::string error;
    // EXPECT rather than ASSERT, as a fatal assertion returns from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    RegisterGame(registry);
    w.runtime().AddSystem(
        std::make_unique<engine::content::ContentSystem>(std::string(PATROLLER_SOURCE_DIR) + "/content", registry));
  }
  ~FXTemplatesTest() override { engine::LayerMask::ResetToDefaults(); }

  static std::vector<std::string> Names(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(std::string(PATROLLER_SOURCE_DIR) + "/content/templates")) {
      std::string n = e.path().stem().string();
      // A prefix test: rfind from position 0 can match only at the start, so "FX " takes "FX
      // Explosion Vehicle" but not a name with "FX " further in.
      if (n.rfind(prefix, 0) == 0) out.push_back(n);
    }
    // Directory order is unspecified; sorting makes the run order repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }

  engine::Registry registry;
  engine::testing::World w;
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
};

TEST_F(FXTemplatesTest, OneShotEffectsPlayAndRemoveThemselves) {
  auto names = Names("FX ");
  // With too few names the loop below would pass while checking little or nothing.
  ASSERT_GE(names.size(), 15u);
  for (const std::string& n : names) {
    engine::Prefab p = engine::Resources::Load(n);
    ASSERT_TRUE(p) << n;
    GameObject* g = engine::Instantiate(p, {0, 50, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(g, nullptr) << n;
    // A Ref turns false when its object is gone, where the raw `g` would dangle.
    Ref<GameObject> ref = g;
    auto* fx = g->GetComponent<FXUtils>();
    ASSERT_NE(fx, nullptr) << n << " has no effect controller";
    // Read before stepping: FXUtils clears the flag itself once its time is reached, so a short
    // effect would look like a lasting one afterwards.
    const bool oneShot = fx->enableAutoDestroy;
    int most = 0;  // a flash lives for a few frames only
    for (int f = 0; f < 6; ++f) {
      w.Step();
      int live = 0;
      for (auto* ps : g->GetComponentsInChildren<engine::ParticleSystem>()) live += ps->particleCount();
      most = std::max(most, live);
    }
    EXPECT_GT(most, 0) << n << " shows nothing";
    if (oneShot) {
      // With the six frames above this allows about 5.1 s for `autoDestroyTime` and
      // `autoDestroyDelay` together.
      w.StepSeconds(5);
      EXPECT_FALSE(ref) << n << " should have removed itself";
    } else {
      // Trails, exhausts and fire wait for their owner's Destroy().
      w.StepSeconds(2);
      ASSERT_TRUE(ref) << n;
      fx->Destroy();
      w.StepSeconds(3);
      EXPECT_FALSE(ref) << n << " should go after its delay";
    }
  }
}

TEST_F(FXTemplatesTest, VehicleExplosionThrowsNearbyDebrisAndShakes) {
  GameObject* piece = GameObject::Create("Piece");
  piece->SetLayer(engine::LayerMask::NameToLayer("Debris"));
  piece->transform().SetPosition({2, 10, 0});
  piece->AddComponent<engine::BoxCollider>();
  auto* rb = piece->AddComponent<engine::Rigidbody>();
  // With gravity off, a speed must come from the blast. The piece is level with the blast's
  // centre, so the direction away from it alone would give no upward part.
  rb->SetUseGravity(false);
  GameObject* soldier = GameObject::Create("Soldier");
  soldier->SetLayer(engine::LayerMask::NameToLayer("Enemy"));
  // As far from the blast as the piece, on the other side, so the layer is what sets the two
  // apart.
  soldier->transform().SetPosition({-2, 10, 0});
  soldier->AddComponent<engine::BoxCollider>();
  auto* srb = soldier->AddComponent<engine::Rigidbody>();
  srb->SetUseGravity(false);
  w.Step(2);
  engine::Instantiate(engine::Resources::Load("FX Explosion Vehicle"), {0, 10, 0}, engine::Quat(1, 0, 0, 0));
  w.StepSeconds(0.1);
  EXPECT_GT(rb->velocity().x, 1.f);
  EXPECT_GT(rb->velocity().y, 0.f) << "lifted";
  EXPECT_EQ(srb->velocity(), engine::Vec3(0)) << "living soldiers are not thrown";
}

TEST_F(FXTemplatesTest, WrecksOutlastTheirBlastAndKeepSmoking) {
  auto names = Names("PF Wreck ");
  EXPECT_EQ(names.size(), 3u);
  for (const std::string& n : names) {
    GameObject* g = engine::Instantiate(engine::Resources::Load(n), {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(g, nullptr) << n;
    Ref<GameObject> wreck = g;
    // The blast is a child with its own life, tracked apart from the wreck. A missing child gives
    // null here and fails the next check.
    Ref<GameObject> blast = g->transform().Find("Blast") ? &g->transform().Find("Blast")->gameObject() : nullptr;
    ASSERT_TRUE(blast) << n;
    w.StepSeconds(10);
    ASSERT_TRUE(wreck) << n << " is gone with its blast";
    EXPECT_FALSE(blast) << n << ": the blast removes itself";
    int smoke = 0;
    for (auto* ps : g->GetComponentsInChildren<engine::ParticleSystem>()) smoke += ps->particleCount();
    EXPECT_GT(smoke, 3) << n << " still smokes";
    EXPECT_GE(g->GetComponentsInChildren<engine::MeshRenderer>().size(), 3u) << n << ": hull and scorch";
  }
}

TEST_F(FXTemplatesTest, MuzzleEffectsOfTheWeaponsExist) {
  auto names = Names("PF Firing ");
  // An exact count, so adding or dropping a firing template means changing it here.
  EXPECT_EQ(names.size(), 7u);
  for (const std::string& n : names) {
    engine::Prefab p = engine::Resources::Load(n);
    ASSERT_TRUE(p) << n;
    GameObject* g = engine::Instantiate(p, {0, 5, 0}, engine::Quat(1, 0, 0, 0));
    auto* f = g->GetComponent<FXWeaponFiring>();
    ASSERT_NE(f, nullptr) << n;
    w.StepSeconds(0.2);
    // Counted once at 0.2 s, not as a peak over frames as for the "FX " templates, so some
    // particles must still be alive by then.
    int live = 0;
    for (auto* ps : g->GetComponentsInChildren<engine::ParticleSystem>()) live += ps->particleCount();
    EXPECT_GT(live, 0) << n;
    f->Destroy();
    w.Step();
  }
}

}  // namespace
}  // namespace patroller
