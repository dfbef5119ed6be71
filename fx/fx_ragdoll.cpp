/*
 * Switches a character between animated and ragdoll. SetEnableRagdoll drives it: it flips the
 * bodies and colliders through the other setters, turns the animator and rig off or on, and swaps
 * detachable items for loose copies. The setters work on the rigidbodies list, which FindObjects
 * can refill from rigRoot, and skip entries whose body is gone.
 */
#include "fx/fx_ragdoll.h"

#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "fx/fx_utils.h"

namespace patroller {

void FXRagdoll::Awake() {
  // A path in content resolves to the object's first component; find the rig on it.
  if (engine::Component* c = rigBuilder.Get(); c && dynamic_cast<engine::Transform*>(c)) {
    // Cleared first so that, when nothing matches, the reference ends up null and SetEnableRagdoll
    // doesn't toggle the Transform.
    rigBuilder = nullptr;
    for (auto& comp : c->gameObject().components()) {
      std::string_view n = comp->typeName_ ? comp->typeName_ : "";
      // Matches on part of the type name, and the first match in component order wins.
      if (n.find("Rig") != std::string_view::npos || n.find("Pose") != std::string_view::npos) {
        rigBuilder = comp.get();
        break;
      }
    }
  }
}

void FXRagdoll::SetIsKinematic(bool v) {
  isKinematic_ = v;
  for (auto& r : rigidbodies)
    if (engine::Rigidbody* rb = r.Get()) rb->SetIsKinematic(v);
}

void FXRagdoll::SetIsTrigger(bool v) {
  isTrigger_ = v;
  for (auto& r : rigidbodies)
    if (engine::Rigidbody* rb = r.Get())
      for (engine::Collider* c : rb->gameObject().GetComponents<engine::Collider>()) c->SetIsTrigger(v);
}

void FXRagdoll::SetCollisionDetecionMode(engine::CollisionDetectionMode m) {
  collisionDetecionMode_ = m;
  for (auto& r : rigidbodies)
    if (engine::Rigidbody* rb = r.Get()) rb->SetCollisionDetectionMode(m);
}

// The flag is inverted for the parts: true makes bodies non-kinematic and colliders solid and
// stops the animator and rig, so that physics moves the bones.
void FXRagdoll::SetEnableRagdoll(bool v) {
  enableRagdoll_ = v;
  SetIsKinematic(!v);
  SetIsTrigger(!v);
  if (engine::Animator* a = animator.Get()) a->SetEnabled(!v);
  if (engine::Component* rig = rigBuilder.Get()) rig->SetEnabled(!v);
  if (v) {
    for (auto& ref : detachableObjects) {
      engine::GameObject* item = ref.Get();
      // Enabling twice in a row therefore makes no second set of copies, because the first pass
      // left the first item inactive.
      if (!item || !item->IsActiveSelf()) break;  // an item already gone ends the walk
      engine::GameObject* copy = engine::Instantiate(*item);
      // The copy is a plain loose piece: the item's effect behaviour stays behind.
      for (FXUtils* fx : copy->GetComponents<FXUtils>()) {
        // Disabled at once, so the effect stays idle even if the destroy is carried out later.
        fx->SetEnabled(false);
        engine::Destroy(fx);
      }
      if (auto* rb = copy->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(false);
      // Uses the world pose, since the item may hang under a bone whose transform the copy doesn't
      // share.
      copy->transform().SetPositionAndRotation(item->transform().position(), item->transform().rotation());
      item->SetActive(false);
    }
  } else {
    for (auto& ref : detachableObjects)
      if (engine::GameObject* item = ref.Get()) item->SetActive(true);
  }
}

// Without a rigRoot the existing list is kept, and an animator that is already assigned is not
// replaced.
void FXRagdoll::FindObjects() {
  if (engine::Transform* root = rigRoot.Get()) {
    rigidbodies.clear();
    for (engine::Rigidbody* rb : root->gameObject().GetComponentsInChildren<engine::Rigidbody>())
      rigidbodies.push_back(rb);
  }
  if (!animator) animator = GetComponent<engine::Animator>();
}

void FXRagdoll::RemoveAll() {
  for (auto& r : rigidbodies) {
    engine::Rigidbody* rb = r.Get();
    if (!rb) continue;
    engine::GameObject& g = rb->gameObject();
    for (engine::Collider* c : g.GetComponents<engine::Collider>()) engine::Destroy(c);
    for (engine::Joint* j : g.GetComponents<engine::Joint>()) engine::Destroy(j);
    engine::Destroy(rb);
  }
  engine::Runtime& rt = engine::Runtime::Get();
  // Outside a frame the pending destroys are carried out here, so the components are gone on
  // return; inside one they are left pending.
  if (!rt.IsInFrame()) rt.FlushDestroys();
}

}  // namespace patroller
