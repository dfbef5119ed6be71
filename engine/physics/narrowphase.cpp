/*
 * Runs Bullet's full box against box search only when a box may have moved noticeably, and
 * otherwise refreshes the contact points already held. The factory places one algorithm per pair
 * in the dispatcher's memory, and that algorithm remembers the poses of its last full search.
 * Movement is measured from those poses, not from the previous step, so slow drift adds up until
 * it forces a new search.
 */
#include "engine/physics/narrowphase.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>

#include <cmath>
#include <new>

namespace engine::physics_detail {

namespace {

// How far a box's corners have moved from pose `was` to pose `now`, at most.
btScalar CornerMove(const btTransform& was, const btTransform& now, const btVector3& half) {
  // A corner is the origin plus or minus each half extent times its axis, so summing the changes
  // bounds the move of every corner. Shifting a box by 0.0003 in x and 0.0004 in y gives 0.0007,
  // against a true 0.0005.
  auto manhattan = [](const btVector3& v) { return std::fabs(v.x()) + std::fabs(v.y()) + std::fabs(v.z()); };
  btScalar move = manhattan(now.getOrigin() - was.getOrigin());
  for (int i = 0; i < 3; ++i) move += half[i] * manhattan(now.getBasis().getColumn(i) - was.getBasis().getColumn(i));
  return move;
}

class RestingBoxBoxAlgorithm final : public btBoxBoxCollisionAlgorithm {
 public:
  RestingBoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b)
      : btBoxBoxCollisionAlgorithm(nullptr, info, a, b) {
    btManifoldArray mine;
    getAllContactManifolds(mine);  // lists the manifold only when it is this pair's own
    // Stays null when the base class made no manifold, and every call then takes the full search.
    own_ = mine.size() ? mine[0] : nullptr;
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    // With no points held there is nothing to refresh, so boxes that are near but apart are
    // searched every time.
    if (own_ && found_ && own_->getNumContacts() > 0) {
      const btVector3 halfA = static_cast<const btBoxShape*>(a->getCollisionShape())->getHalfExtentsWithMargin();
      const btVector3 halfB = static_cast<const btBoxShape*>(b->getCollisionShape())->getHalfExtentsWithMargin();
      if (CornerMove(wasA_, a->getWorldTransform(), halfA) < RestingBoxBox::kBoxBoxSlack &&
          CornerMove(wasB_, b->getWorldTransform(), halfB) < RestingBoxBox::kBoxBoxSlack) {
        // The result needs its manifold set before the refresh, which works on that manifold.
        out->setPersistentManifold(own_);
        out->refreshContactPoints();
        return;
      }
    }
    btBoxBoxCollisionAlgorithm::processCollision(a, b, info, out);
    found_ = true;
    // Stored only after a full search; storing them on the short path too would let a box creep
    // any distance unnoticed.
    wasA_ = a->getWorldTransform();
    wasB_ = b->getWorldTransform();
  }

 private:
  btPersistentManifold* own_ = nullptr;
  // Until this is set the poses below are uninitialised and must not be read.
  bool found_ = false;
  btTransform wasA_, wasB_;  // the poses the manifold's points were last looked for at
};

}  // namespace

int RestingBoxBox::AlgorithmSize() { return static_cast<int>(sizeof(RestingBoxBoxAlgorithm)); }

btCollisionAlgorithm* RestingBoxBox::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                              const btCollisionObjectWrapper* a,
                                                              const btCollisionObjectWrapper* b) {
  // The dispatcher owns this memory, so the object is built in place and must not be deleted.
  void* mem = info.m_dispatcher1->allocateCollisionAlgorithm(AlgorithmSize());
  return new (mem) RestingBoxBoxAlgorithm(info, a, b);
}

}  // namespace engine::physics_detail
