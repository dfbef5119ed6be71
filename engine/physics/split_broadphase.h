#pragma once
// Private to engine/physics: the broadphase the world uses.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <functional>

namespace engine::physics_detail {

// Bullet's tree broadphase, split in trees over one pair cache, for a world whose pair
// filter keeps a pair only when one side listens for trigger events, or when both are
// solid and one is simulated:
//  - Listening: whatever hears trigger events (the player's craft);
//  - Moving: what the solver moves;
//  - Still: solid objects that only code moves (buildings, kinematic vehicles);
//  - Sensor: the rest, objects without contact response (a battle's animated trigger
//    bones, which far outnumber the others and move every step);
//  - one tree per layer for moving proxies of a layer that does not collide with itself
//    (shots): none of them pairs with another, and most sweeps need not look at them.
// A proxy whose node moved is paired only against the trees it can keep pairs with: a
// bone against the listeners, a building piece against those and the moving ones. The
// pairs the filter would refuse are never looked at. A fast body's sweep hits solid
// objects of the layers its mask takes only, so while `solidOnly` is on (the step's
// sweeps, queries that skip triggers) ray and box tests leave the sensor tree out, and
// the shot trees of layers outside `sweepMask`.
class SplitBroadphase final : public btBroadphaseInterface {
 public:
  enum Tree { kListening, kMoving, kStill, kSensor, kShots, kTrees = kShots + 32 };
  // Whether proxies of the two trees can make a pair the filter keeps.
  static bool PairsWith(int a, int b);
  // Which of the first four trees the object about to get a proxy belongs in.
  using TreeFor = std::function<Tree(const btCollisionObject&)>;
  explicit SplitBroadphase(TreeFor treeFor);
  ~SplitBroadphase() override;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
  const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void resetPool(btDispatcher* dispatcher) override;
  void printStats() override {}

  // A proxy's tree is kept with its object (in a user index nothing else here uses).
  static int TreeOf(const btBroadphaseProxy* p) {
    return static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex3();
  }
  int Count(int t) const { return trees_[t].m_sets[0].m_leaves + trees_[t].m_sets[1].m_leaves; }

  bool solidOnly = false;
  uint32_t sweepMask = ~0u;  // with solidOnly: the layers the sweep can hit

 private:
  static constexpr uint64_t Bit(int t) { return uint64_t{1} << t; }
  uint64_t used_ = 0;  // a bit per tree that holds proxies
  uint64_t pairsWith_[kTrees] = {};  // per tree, a bit per tree PairsWith takes
  uint64_t Visible() const {
    if (!solidOnly) return used_;
    return used_ & ~(Bit(kSensor) | (uint64_t{~sweepMask} << kShots));
  }
  // Proxy ids are the pair cache's keys and order the two sides of a pair: numbered in the
  // order made over all trees, as one tree would.
  int made_ = 0;
  // Pairs for a proxy whose tree node changed: what Bullet's tree does for itself, over the
  // trees the proxy can keep pairs in.
  void PairMoved(btDbvtProxy& proxy);

  TreeFor treeFor_;
  btHashedOverlappingPairCache pairs_;  // before the trees: they hold it
  btDbvtBroadphase trees_[kTrees];
};

// Hides the sensor tree from ray and box tests while it lives (when `on`), and the shots
// of layers outside `mask`.
class SolidOnly {
 public:
  explicit SolidOnly(btBroadphaseInterface* b, bool on = true, uint32_t mask = ~0u)
      : b_(static_cast<SplitBroadphase*>(b)), was_(b_->solidOnly), wasMask_(b_->sweepMask) {
    b_->solidOnly = was_ || on;
    if (on) b_->sweepMask = mask;
  }
  ~SolidOnly() {
    b_->solidOnly = was_;
    b_->sweepMask = wasMask_;
  }
  SolidOnly(const SolidOnly&) = delete;
  SolidOnly& operator=(const SolidOnly&) = delete;

 private:
  SplitBroadphase* b_;
  bool was_;
  uint32_t wasMask_;
};

}  // namespace engine::physics_detail
