#pragma once
// Private to engine/physics: the world's own narrowphase pieces.
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Box against box, as Bullet does it, with the manifold kept while neither box has moved by
// more than kBoxBoxSlack at any corner since the points were found (a resting pile). Its
// points are refreshed as Bullet refreshes every kept point, only not looked for again.
struct RestingBoxBox final : btCollisionAlgorithmCreateFunc {
  // About a twentieth of the distance at which Bullet drops a kept point: the deepest a corner
  // that came into touch meanwhile can go before the boxes are looked at again.
  static constexpr btScalar kBoxBoxSlack = 1e-3f;
  static int AlgorithmSize();
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
};

}  // namespace engine::physics_detail
