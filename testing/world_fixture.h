#pragma once
// Small combat scenes built in code: physics with the game's layers, an in-memory profile,
// global data, and a battle controller with its gunship.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "audio/audio_unit.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/registry.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/store.h"
#include "engine/testing/world.h"
#include "world/combat_ui.h"

namespace patroller::testing {

using engine::Vec3;

// Counts the copies of a template that woke up.
struct Spawned : engine::Component {
  static inline int count = 0;
  void Awake() override { ++count; }
};

class WorldFixture : public ::testing::Test {
 protected:
  WorldFixture() {
    std::string error;
    EXPECT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    engine::Store::SetCurrent(store.get());
    engine::GameObject::Create("SYS Data Manager")->AddComponent<DataManager>()->globalData = &global;
    combat_ui::Clear();
    Spawned::count = 0;
  }
  ~WorldFixture() override {
    engine::Store::SetCurrent(nullptr);
    engine::LayerMask::ResetToDefaults();
  }

  // Live components of a type, leaving out the templates' prototypes.
  template <class T>
  static std::vector<T*> Live() {
    std::vector<T*> out;
    for (T* c : engine::FindObjectsOfType<T>(true))
      if (!c->gameObject().IsDeferred()) out.push_back(c);
    return out;
  }

  static int Layer(const char* name) { return engine::LayerMask::NameToLayer(name); }

  static engine::GameObject* Object(const std::string& name, const Vec3& pos, const char* layer = "Default",
                                    engine::Transform* parent = nullptr) {
    engine::GameObject* g = engine::GameObject::Create(name, parent);
    g->transform().SetPosition(pos);
    g->SetLayer(Layer(layer));
    return g;
  }
  static engine::BoxCollider* Box(const std::string& name, const Vec3& pos, const Vec3& size, const char* layer,
                                  engine::Transform* parent = nullptr) {
    auto* c = Object(name, pos, layer, parent)->AddComponent<engine::BoxCollider>();
    c->size = size;
    return c;
  }
  static engine::GameObject* Ground() { return &Box("Ground", {0, -0.5f, 0}, {400, 1, 400}, "Ground")->gameObject(); }

  // A template whose copies count themselves in Spawned::count.
  engine::Prefab CountingPrefab(const std::string& name) {
    engine::GameObject* proto = engine::GameObject::CreateDeferred(name);
    proto->AddComponent<Spawned>();
    return engine::Prefab(proto, name);
  }

  // A one-second sound, long enough to still be playing when it is counted.
  AudioData* Sound() {
    clips_.push_back(std::make_unique<engine::AudioClip>("clip", 1, 8000, std::vector<float>(8000, 0.1f)));
    sounds_.push_back(std::make_unique<AudioData>());
    sounds_.back()->clips = {clips_.back().get()};
    return sounds_.back().get();
  }
  // Where a sound was played, once per play.
  static std::vector<Vec3> PlayedAt(const AudioData* d) {
    std::vector<Vec3> out;
    for (const auto& u : AudioCenter::Instance()->AudioUnits())
      if (u && u->AudioData() == d) out.push_back(u->Position());
    return out;
  }

  // The battle controller with its gunship at `gunshipPos`, facing +Z unless turned.
  GameManager* Battle(const Vec3& gunshipPos, float hoverRadius = 20, float hoverSpeed = 0.5f) {
    engine::GameObject* root = engine::GameObject::Create("Game Manager");
    debris = engine::GameObject::Create("Debris Area", &root->transform());
    engine::GameObject* ship = Object("Patroller", gunshipPos, "Patroller", &root->transform());
    ship->AddComponent<engine::BoxCollider>()->size = Vec3(4, 2, 4);
    ship->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    gunship = ship->AddComponent<patroller::Patroller>();
    auto* gm = root->AddComponent<GameManager>();
    // Held still: no orbit, so the gunship stays where the test puts it.
    gm->SetEnabled(false);
    gm->hoverRadius = hoverRadius;
    gm->hoverSpeed = hoverSpeed;
    gm->debrisArea = &debris->transform();
    GameManager::instance = gm;
    return gm;
  }

  std::vector<std::unique_ptr<engine::AudioClip>> clips_;
  std::vector<std::unique_ptr<AudioData>> sounds_;
  engine::testing::World w;
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
  std::unique_ptr<engine::Store> store = engine::Store::OpenInMemory();
  GlobalData global;
  engine::GameObject* debris = nullptr;
  patroller::Patroller* gunship = nullptr;
};

}  // namespace patroller::testing
