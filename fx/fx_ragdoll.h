#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace engine {
class Animator;
}

namespace patroller {

// A figure's two modes: animated (bone bodies kinematic, their colliders triggers, animator
// and procedural rig running) and ragdoll (bodies under physics, solid colliders, animation
// off). Going limp also drops the detachable items as loose physics copies. No forces, no
// lifetime: the body lies where physics leaves it.
class FXRagdoll : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  // The procedural rig over the animation. Content names its object; the first component
  // there whose type name has "Rig" or "Pose" in it is the one switched.
  engine::Ref<engine::Component> rigBuilder;
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;
  std::vector<engine::Ref<engine::GameObject>> detachableObjects;  // fall off in order
  engine::Ref<engine::Transform> rigRoot;

  bool EnableRagdoll() const { return enableRagdoll_; }
  virtual void SetEnableRagdoll(bool v);
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool v);
  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool v);
  engine::CollisionDetectionMode CollisionDetecionMode() const { return collisionDetecionMode_; }
  void SetCollisionDetecionMode(engine::CollisionDetectionMode m);

  // Authoring aids. FindObjects lists the bodies under `rigRoot` (active ones, hierarchy
  // order) and takes the object's own animator when none is set. RemoveAll strips the
  // bodies, their colliders and joints from the figure (at once outside a frame).
  void FindObjects();
  void RemoveAll();

  void Awake() override;

 private:
  bool isKinematic_ = true;
  bool isTrigger_ = true;
  engine::CollisionDetectionMode collisionDetecionMode_ = engine::CollisionDetectionMode::Discrete;
  bool enableRagdoll_ = false;
};

// Holds a character's animator for the effects that need it; no behaviour of its own.
class FXCharacter : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
};

}  // namespace patroller
