#include "engine/physics/split_broadphase.h"

#include <utility>

namespace engine::physics_detail {

namespace {

// Adds a pair for every tree leaf that meets the moved proxy's node.
struct PairWith final : btDbvt::ICollide {
  btOverlappingPairCache* pairs = nullptr;
  btDbvtBroadphase* owner = nullptr;  // counts the new pairs for its clean-up
  const btDbvtNode* moved = nullptr;
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    pairs->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
    ++owner->m_newpairs;
  }
  void Process(const btDbvtNode* n) override { Process(n, moved); }
};

}  // namespace

bool SplitBroadphase::PairsWith(Tree a, Tree b) {
  if (a == kListening || b == kListening) return true;
  // Two solid objects, one of them simulated.
  return (a == kMoving && b != kSensor) || (b == kMoving && a != kSensor);
}

SplitBroadphase::SplitBroadphase(TreeFor treeFor) : treeFor_(std::move(treeFor)) {
  for (int t = 0; t < kTrees; ++t) {
    trees_[t].m_gid = t << kIdBits;
    // The trees leave the pairing of moved proxies to us; their own step (stages, clean-up)
    // runs as Bullet's, with the flag cleared for it.
    trees_[t].m_deferedcollide = true;
  }
}

SplitBroadphase::~SplitBroadphase() = default;

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* userPtr,
                                                int group, int mask, btDispatcher* dispatcher) {
  const Tree t = userPtr ? treeFor_(*static_cast<const btCollisionObject*>(userPtr)) : kStill;
  auto* proxy = static_cast<btDbvtProxy*>(trees_[t].createProxy(lo, hi, shapeType, userPtr, group, mask, dispatcher));
  PairWith pair;
  pair.pairs = &pairs_;
  pair.owner = &trees_[t];
  pair.moved = proxy->leaf;
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  for (int o = 0; o < kTrees; ++o) {
    if (!PairsWith(t, static_cast<Tree>(o))) continue;
    trees_[o].m_sets[0].collideTV(trees_[o].m_sets[0].m_root, box, pair);
    trees_[o].m_sets[1].collideTV(trees_[o].m_sets[1].m_root, box, pair);
  }
  return proxy;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  trees_[TreeOf(proxy)].destroyProxy(proxy, dispatcher);
}

void SplitBroadphase::setAabb(btBroadphaseProxy* p, const btVector3& lo, const btVector3& hi,
                              btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(p);
  // Bullet's tree pairs a proxy again when it leaves the fixed set or its node's box
  // changes (it moved past the margin the node keeps); we pair it then too.
  const bool wasFixed = proxy->stage == btDbvtBroadphase::STAGECOUNT;
  const btDbvtVolume before = proxy->leaf->volume;
  trees_[TreeOf(p)].setAabb(p, lo, hi, dispatcher);
  if (wasFixed || NotEqual(before, proxy->leaf->volume)) PairMoved(*proxy);
}

void SplitBroadphase::PairMoved(btDbvtProxy& proxy) {
  const Tree t = TreeOf(&proxy);
  PairWith pair;
  pair.pairs = &pairs_;
  pair.owner = &trees_[t];
  pair.moved = proxy.leaf;
  for (int o = 0; o < kTrees; ++o) {
    if (!PairsWith(t, static_cast<Tree>(o))) continue;
    btDbvt* sets = trees_[o].m_sets;
    sets[1].collideTTpersistentStack(sets[1].m_root, proxy.leaf, pair);
    sets[0].collideTTpersistentStack(sets[0].m_root, proxy.leaf, pair);
  }
}

void SplitBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi) const {
  trees_[TreeOf(proxy)].getAabb(proxy, lo, hi);
}

void SplitBroadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb,
                              const btVector3& lo, const btVector3& hi) {
  for (int t = 0; t < kTrees; ++t)
    if (!(solidOnly && t == kSensor)) trees_[t].rayTest(from, to, cb, lo, hi);
}

void SplitBroadphase::aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& cb) {
  for (int t = 0; t < kTrees; ++t)
    if (!(solidOnly && t == kSensor)) trees_[t].aabbTest(lo, hi, cb);
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  for (btDbvtBroadphase& tree : trees_) {
    tree.m_deferedcollide = false;  // or it would pair its whole tree with itself
    tree.calculateOverlappingPairs(dispatcher);
    tree.m_deferedcollide = true;
  }
}

void SplitBroadphase::getBroadphaseAabb(btVector3& lo, btVector3& hi) const {
  bool any = false;
  for (int t = 0; t < kTrees; ++t) {
    if (Count(static_cast<Tree>(t)) == 0) continue;
    btVector3 tlo, thi;
    trees_[t].getBroadphaseAabb(tlo, thi);
    if (!any) {
      lo = tlo;
      hi = thi;
    } else {
      lo.setMin(tlo);
      hi.setMax(thi);
    }
    any = true;
  }
  if (!any) trees_[0].getBroadphaseAabb(lo, hi);
}

void SplitBroadphase::resetPool(btDispatcher* dispatcher) {
  for (int t = 0; t < kTrees; ++t) {
    trees_[t].resetPool(dispatcher);
    if (Count(static_cast<Tree>(t)) == 0) trees_[t].m_gid = t << kIdBits;  // an emptied tree starts its ids again
  }
}

}  // namespace engine::physics_detail
