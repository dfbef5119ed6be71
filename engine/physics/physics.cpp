/*
 * Forwards the static physics calls to whichever world is current, looked up anew on each call.
 * Queries turn the trigger setting into a plain yes or no, and give an empty answer when there is
 * no world. Both kinds of ray cast use one world method with two outputs, a list and a single hit,
 * and pass null for the one they do not want.
 */
#include "engine/physics/physics.h"

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
// May return null after the warning, so callers test the result.
PhysicsWorld* World() {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w) log::Warn("Physics: no physics world is installed; the query finds nothing");
  return w;
}
// The global flag is read at the time of the query and matters only for UseGlobal; Ignore gives
// false even when the flag is on.
bool Triggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}
}  // namespace

Vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

// Without a world the value is dropped, not kept for a later one.
void Physics::SetGravity(const Vec3& g) {
  if (PhysicsWorld* w = World()) w->SetGravity(g);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsWorld* w = World();
  // With no world the test stops at w, and hit is left as the caller passed it.
  return w && w->Raycast(origin, direction, maxDistance, layerMask, Triggers(triggers), nullptr, &hit);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  if (PhysicsWorld* w = World())
    w->Raycast(origin, direction, maxDistance, layerMask, Triggers(triggers), &out, nullptr);
  return out;
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                               float maxDistance, uint32_t layerMask,
                                               QueryTriggerInteraction triggers) {
  PhysicsWorld* w = World();
  return w ? w->SphereCastAll(origin, radius, direction, maxDistance, layerMask, Triggers(triggers))
           : std::vector<RaycastHit>{};
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& centre, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  PhysicsWorld* w = World();
  return w ? w->OverlapSphere(centre, radius, layerMask, Triggers(triggers)) : std::vector<Collider*>{};
}

std::vector<DebugShape> Physics::DebugShapes() {
  // Tested before the world is looked up. The lookup then skips the warning helper, so asking for
  // shapes without a world logs nothing.
  if (!debugView) return {};
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->DebugShapes() : std::vector<DebugShape>{};
}

}  // namespace engine
