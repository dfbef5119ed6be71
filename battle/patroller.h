#pragma once
#include "engine/core/component.h"

namespace engine {
class VirtualCamera;
}

namespace patroller {

class AudioData;

// The player's gunship below the battle controller: its muzzles, its start height and the
// handlers of what touches it.
class Patroller : public engine::Component {
 public:
  engine::Ref<engine::VirtualCamera> vcam;  // set in content; the code does not read it
  engine::Ref<engine::Transform> muzzle, muzzleL, muzzleR;
  float startHeight = 60;
  float heightLerpSpeed = 0.8f;
  AudioData* audioBulletFlyby = nullptr;

  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace patroller
