#pragma once
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Collider;
class Rigidbody;

struct ContactPoint {
  Vec3 point{0};  // on the other collider's surface
  Vec3 normal{0, 1, 0};  // from the other collider towards this one
  float separation = 0;  // negative while penetrating
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

// What a component learns when its object starts touching another. Seen from the
// receiver: `collider`, `gameObject` and `rigidbody` are the other side's.
struct Collision {
  Ref<Collider> collider;
  Ref<Collider> thisCollider;
  Ref<GameObject> gameObject;  // the other body's object, or the other collider's
  Ref<Rigidbody> rigidbody;  // null when the other side is static
  std::vector<ContactPoint> contacts;
  // The other side's velocity minus this side's, both taken before the step that made
  // the contact (so a ball landing on the ground sees an upward relative velocity).
  Vec3 relativeVelocity{0};

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace engine
