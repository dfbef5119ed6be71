/*
 * Gives physics tests a world with physics installed, helpers that put objects into it, and a
 * component that logs the contacts it receives. The project's layer table is loaded before each
 * test body, and the helpers resolve layer names against it, so they belong after SetUp.
 */
#pragma once
// Small scenes built in code for the physics tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/world.h"

namespace engine::physics_test {

// Remembers what reached it; an optional reaction runs inside the callback.
struct Recorder : Component {
  std::vector<Collision> hits;
  std::vector<Ref<Collider>> entered;
  std::function<void(Recorder&, const Collision&)> onHit;
  std::function<void(Recorder&, Collider&)> onEnter;
  int* count = nullptr;  // outlives the recorder
  void OnCollisionEnter(const Collision& c) override {
    hits.push_back(c);
    if (count) ++*count;
    // Runs last, so the reaction already finds this hit in hits and in count.
    if (onHit) onHit(*this, c);
  }
  void OnTriggerEnter(Collider& other) override {
    entered.emplace_back(&other);
    if (onEnter) onEnter(*this, other);
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A failed load is fatal here, so gtest skips the test body but still runs TearDown.
    ASSERT_TRUE(LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error)) << error;
  }
  // The layer table is static state, which would otherwise carry over into the next test.
  void TearDown() override { LayerMask::ResetToDefaults(); }

  testing::World w;
  // Must stay declared after w, whose runtime it is installed into during construction.
  PhysicsWorld& physics = InstallPhysics(w.runtime());

  static GameObject* Object(const std::string& name, const Vec3& pos, const char* layer = "Default") {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(pos);
    g->SetLayer(LayerMask::NameToLayer(layer));
    return g;
  }
  // A static slab whose top face is at y = top.
  static GameObject* Ground(float top = 0, const char* layer = "Ground") {
    // The slab is 1 thick and centred on its position: top = 2 puts the centre at 1.5, spanning 1
    // to 2.
    GameObject* g = Object("Ground", {0, top - 0.5f, 0}, layer);
    g->AddComponent<BoxCollider>()->size = {200, 1, 200};
    return g;
  }
  // Adds no Rigidbody, unlike Ball.
  static GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1),
                         const char* layer = "Default") {
    GameObject* g = Object(name, pos, layer);
    g->AddComponent<BoxCollider>()->size = size;
    return g;
  }
  static Rigidbody* Ball(const std::string& name, const Vec3& pos, float radius = 0.5f, const char* layer = "Default") {
    GameObject* g = Object(name, pos, layer);
    auto* rb = g->AddComponent<Rigidbody>();
    g->AddComponent<SphereCollider>()->radius = radius;
    return rb;
  }
};

}  // namespace engine::physics_test
