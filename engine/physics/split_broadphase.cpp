#include "engine/physics/split_broadphase.h"

#include <bit>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A tree's lists of the proxies that moved in a stage, as Bullet keeps them.
void Unlink(btDbvtProxy& p, btDbvtProxy*& list) {
  if (p.links[0]) p.links[0]->links[1] = p.links[1];
  else list = p.links[1];
  if (p.links[1]) p.links[1]->links[0] = p.links[0];
}
void Link(btDbvtProxy& p, btDbvtProxy*& list) {
  p.links[0] = nullptr;
  p.links[1] = list;
  if (list) list->links[0] = &p;
  list = &p;
}

// Whether a walk of the set for `box` can find anything: most sets a moved proxy is paired
// against are empty or missed at their root, and the walk's own set-up costs more than this.
bool Meets(const btDbvt& set, const btDbvtVolume& box) { return set.m_root && Intersect(set.m_root->volume, box); }

}  // namespace

bool SplitBroadphase::PairsWith(int a, int b) {
  if (a >= kShots && a == b) return false;  // a layer that does not collide with itself
  auto kind = [](int t) { return t >= kShots ? kMoving : t; };
  a = kind(a);
  b = kind(b);
  if (a == kListening || b == kListening) return true;
  // Two solid objects, one of them simulated.
  return (a == kMoving && b != kSensor) || (b == kMoving && a != kSensor);
}

SplitBroadphase::SplitBroadphase(TreeFor treeFor) : treeFor_(std::move(treeFor)) {
  for (int a = 0; a < kTrees; ++a)
    for (int b = 0; b < kTrees; ++b)
      if (PairsWith(a, b)) pairsWith_[a] |= Bit(b);
  for (btDbvtBroadphase& tree : trees_) {
    // Bullet's tree makes its own pair cache unless given one.
    tree.m_paircache->~btOverlappingPairCache();
    btAlignedFree(tree.m_paircache);
    tree.m_paircache = &pairs_;
    tree.m_releasepaircache = false;
    // The trees leave the pairing of moved proxies to us; their own step (stages, clean-up)
    // runs as Bullet's, with the flag cleared for it.
    tree.m_deferedcollide = true;
  }
}

SplitBroadphase::~SplitBroadphase() = default;

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* userPtr,
                                                int group, int mask, btDispatcher* dispatcher) {
  auto* object = static_cast<btCollisionObject*>(userPtr);  // a world's proxies all have one
  int t = treeFor_(*object);
  const auto layer = static_cast<uint32_t>(group);
  if (t == kMoving && std::has_single_bit(layer) && !(layer & static_cast<uint32_t>(mask)))
    t = kShots + std::countr_zero(layer);
  auto* proxy = static_cast<btDbvtProxy*>(trees_[t].createProxy(lo, hi, shapeType, userPtr, group, mask, dispatcher));
  proxy->m_uniqueId = ++made_;
  object->setUserIndex3(t);
  used_ |= Bit(t);
  PairWith pair;
  pair.pairs = &pairs_;
  pair.owner = &trees_[t];
  pair.moved = proxy->leaf;
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  for (uint64_t trees = used_ & pairsWith_[t]; trees; trees &= trees - 1)
    for (btDbvt& set : trees_[std::countr_zero(trees)].m_sets)
      if (Meets(set, box)) set.collideTV(set.m_root, box, pair);
  return proxy;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  const int t = TreeOf(proxy);
  trees_[t].destroyProxy(proxy, dispatcher);
  if (Count(t) == 0) used_ &= ~Bit(t);
}

void SplitBroadphase::setAabb(btBroadphaseProxy* p, const btVector3& lo, const btVector3& hi,
                              btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(p);
  btDbvtBroadphase& tree = trees_[TreeOf(p)];
  const bool wasFixed = proxy->stage == btDbvtBroadphase::STAGECOUNT;
  // Most moves (a bone's every step) stay inside the margin their node keeps: then Bullet's
  // tree only notes the box and that the proxy moved in this stage, newest first, which is
  // done here without the call and its box work. The order is Bullet's: it decides which
  // proxies go to the fixed set together. (Bullet built to skip unchanged boxes would differ.)
  static_assert(DBVT_BP_PREVENTFALSEUPDATE == 0);
  if (!wasFixed && proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi))) {
    ++tree.m_updates_call;
    Unlink(*proxy, tree.m_stageRoots[proxy->stage]);
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
    proxy->stage = tree.m_stageCurrent;
    Link(*proxy, tree.m_stageRoots[tree.m_stageCurrent]);
    return;
  }
  const btDbvtVolume before = proxy->leaf->volume;
  // Bullet's tree pairs a proxy again when it leaves the fixed set or its node's box
  // changes (it moved past the margin the node keeps); we pair it then too.
  tree.setAabb(p, lo, hi, dispatcher);
  if (wasFixed || NotEqual(before, proxy->leaf->volume)) PairMoved(*proxy);
}

void SplitBroadphase::PairMoved(btDbvtProxy& proxy) {
  const int t = TreeOf(&proxy);
  PairWith pair;
  pair.pairs = &pairs_;
  pair.owner = &trees_[t];
  pair.moved = proxy.leaf;
  const btDbvtVolume& box = proxy.leaf->volume;
  for (uint64_t trees = used_ & pairsWith_[t]; trees; trees &= trees - 1) {
    btDbvt* sets = trees_[std::countr_zero(trees)].m_sets;
    if (Meets(sets[1], box)) sets[1].collideTTpersistentStack(sets[1].m_root, proxy.leaf, pair);
    if (Meets(sets[0], box)) sets[0].collideTTpersistentStack(sets[0].m_root, proxy.leaf, pair);
  }
}

void SplitBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi) const {
  trees_[TreeOf(proxy)].getAabb(proxy, lo, hi);
}

namespace {

// Bullet's own walk of a tree for a ray, with the box test four lanes at a time (the
// system's Bullet is built without its vector code, and the step's sweeps of fast bodies
// spend most of their time here). Same nodes, same order, same leaves. Made once per ray
// and run over each tree: most trees are missed at their root.
class RayWalk {
 public:
  RayWalk(const btVector3& from, const btBroadphaseRayCallback& ray, const btVector3& lo, const btVector3& hi) {
#if defined(__SSE2__)
    start_ = _mm_setr_ps(from.x(), from.y(), from.z(), 0);
    inverse_ =
        _mm_setr_ps(ray.m_rayDirectionInverse.x(), ray.m_rayDirectionInverse.y(), ray.m_rayDirectionInverse.z(), 0);
    grow0_ = _mm_setr_ps(hi.x(), hi.y(), hi.z(), 0);
    grow1_ = _mm_setr_ps(lo.x(), lo.y(), lo.z(), 0);
    end_ = _mm_set_ss(ray.m_lambda_max);
#else
    ray_ = &ray;
    from_ = from;
    lo_ = lo;
    hi_ = hi;
#endif
  }

  void Run(const btDbvtNode* root, btBroadphaseAabbCallback& cb) const {
    if (!root) return;
    // Depth first, the second child first, as Bullet walks.
    const btDbvtNode* local[128];
    std::vector<const btDbvtNode*> more;
    int depth = 0;
    local[depth++] = root;
    while (depth > 0 || !more.empty()) {
      const btDbvtNode* n;
      if (!more.empty()) {
        n = more.back();
        more.pop_back();
      } else {
        n = local[--depth];
      }
      if (!Hit(n)) continue;
      if (n->isleaf()) {
        cb.process(static_cast<const btBroadphaseProxy*>(n->data));
        continue;
      }
      for (const btDbvtNode* child : n->childs) {
        if (more.empty() && depth < 128) local[depth++] = child;
        else more.push_back(child);
      }
    }
  }

 private:
  bool Hit(const btDbvtNode* n) const {
#if defined(__SSE2__)
    const btVector3& mi = n->volume.Mins();
    const btVector3& mx = n->volume.Maxs();
    const __m128 b0 = _mm_sub_ps(_mm_setr_ps(mi.x(), mi.y(), mi.z(), 0), grow0_);
    const __m128 b1 = _mm_sub_ps(_mm_setr_ps(mx.x(), mx.y(), mx.z(), 0), grow1_);
    const __m128 t0 = _mm_mul_ps(_mm_sub_ps(b0, start_), inverse_);
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(b1, start_), inverse_);
    const __m128 near = _mm_min_ps(t0, t1), far = _mm_max_ps(t0, t1);
    // The latest entry and the earliest exit over x, y and z.
    __m128 enter = _mm_max_ss(near, _mm_shuffle_ps(near, near, _MM_SHUFFLE(1, 1, 1, 1)));
    enter = _mm_max_ss(enter, _mm_movehl_ps(near, near));
    __m128 leave = _mm_min_ss(far, _mm_shuffle_ps(far, far, _MM_SHUFFLE(1, 1, 1, 1)));
    leave = _mm_min_ss(leave, _mm_movehl_ps(far, far));
    const int ok = _mm_comile_ss(enter, leave) & _mm_comilt_ss(enter, end_) & _mm_comigt_ss(leave, _mm_setzero_ps());
    return ok != 0;
#else
    btVector3 bounds[2] = {n->volume.Mins() - hi_, n->volume.Maxs() - lo_};
    btScalar tmin = 1;
    return btRayAabb2(from_, ray_->m_rayDirectionInverse, ray_->m_signs, bounds, tmin, 0, ray_->m_lambda_max);
#endif
  }

#if defined(__SSE2__)
  __m128 start_, inverse_, grow0_, grow1_, end_;
#else
  const btBroadphaseRayCallback* ray_;
  btVector3 from_, lo_, hi_;
#endif
};

}  // namespace

void SplitBroadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb,
                              const btVector3& lo, const btVector3& hi) {
  (void)to;  // the callback holds the ray: its direction and length
  const RayWalk walk(from, cb, lo, hi);
  for (uint64_t trees = Visible(); trees; trees &= trees - 1)
    for (const btDbvt& set : trees_[std::countr_zero(trees)].m_sets) walk.Run(set.m_root, cb);
}

void SplitBroadphase::aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& cb) {
  for (uint64_t trees = Visible(); trees; trees &= trees - 1) trees_[std::countr_zero(trees)].aabbTest(lo, hi, cb);
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  for (btDbvtBroadphase& tree : trees_) {
    if (tree.m_sets[0].m_leaves + tree.m_sets[1].m_leaves == 0 && !tree.m_needcleanup) continue;
    tree.m_deferedcollide = false;  // or it would pair its whole tree with itself
    tree.calculateOverlappingPairs(dispatcher);
    tree.m_deferedcollide = true;
  }
}

void SplitBroadphase::getBroadphaseAabb(btVector3& lo, btVector3& hi) const {
  bool any = false;
  for (int t = 0; t < kTrees; ++t) {
    if (Count(t) == 0) continue;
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
  for (btDbvtBroadphase& tree : trees_) tree.resetPool(dispatcher);
}

}  // namespace engine::physics_detail
