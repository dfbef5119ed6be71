#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/layer_mask.h"

namespace engine {

class Collider;
class Rigidbody;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
};

// One debug shape of the collider view: a wire box or sphere, in world space.
struct DebugShape {
  enum class Kind { Box, Sphere };
  Kind kind = Kind::Box;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 size{1};  // a box's full size; a sphere's diameter in x
  Color color;
};

// Queries against the current runtime's physics world. Bodies of objects created since
// the last fixed step are built first; poses are those after the last step (or set since).
class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Rays longer than this are cut to it.
  static constexpr float kMaxRayDistance = 100000.f;
  static inline bool queriesHitTriggers = false;  // for ray casts that say UseGlobal
  // Off by default: when on, DebugShapes lists every collider.
  static inline bool debugView = false;

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);

  // The closest hit. A zero direction or a non-positive distance hits nothing.
  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                      uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
  }
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                      uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray crosses, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                            uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider that a sphere of `radius` touches when swept from `origin` along
  // `direction` for `maxDistance`, nearest first, one hit per collider: `point` is where the
  // sphere first touches it, `distance` how far its centre had come by then. A collider the
  // sphere already overlaps at `origin` is not reported.
  static std::vector<RaycastHit> SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                               float maxDistance, uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider that overlaps the sphere (touching counts), ordered by InstanceId.
  // Triggers count unless told otherwise: a living soldier's colliders are triggers, and
  // a blast must still find them.
  static std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius,
                                              uint32_t layerMask = LayerMask::kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

  // The collider view for the renderer; empty unless debugView is on.
  static std::vector<DebugShape> DebugShapes();
};

}  // namespace engine
