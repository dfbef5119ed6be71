// Ray casts, sphere overlaps and the collider view.
#include <algorithm>

#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using namespace physics_detail;

namespace {

// Our filters are one-way: the query's mask against the body's layers. Bullet's default
// test also asks the body's mask to accept the query, which hides layers that collide
// with nothing.
bool Accepts(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const Body* b = BodyOf(o);
  if (!b || b->colliders.empty()) return false;
  if (b->kind == Body::Kind::Trigger && !triggers) return false;
  // This is a coarse test: a rigid body's queryLayers joins the layers of all its colliders. With
  // colliders on layers 3 and 5 it is 8 + 32 = 40, so a mask of 32 lets the whole body through and
  // LayerIn must still refuse the collider on layer 3.
  return (b->queryLayers & mask) != 0;
}

bool LayerIn(const Collider& c, uint32_t mask) { return (mask >> c.gameObject().layer()) & 1u; }

// Runs in two modes. With `all` set it keeps every accepted hit, in the order Bullet reports them;
// otherwise `hits` holds at most one entry, the nearest so far.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  uint32_t mask = 0;
  bool triggers = false;
  bool all = false;
  struct Hit {
    float fraction;
    Collider* collider;
    btVector3 normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const Body* b = BodyOf(r.m_collisionObject);
    // In a compound Bullet puts the child's index in m_triangleIndex. For a mesh the same field is
    // a real triangle number, so it is read only for compounds; -1 is what Build stores as the
    // child of a lone shape.
    int child = (b->compound && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = b->ColliderAt(child);
    // Returning the limit unchanged keeps a refused collider from hiding an accepted one behind
    // it.
    if (!c || !LayerIn(*c, mask)) return m_closestHitFraction;
    // A normal is a direction, so only the rotation applies; the full transform would add the
    // body's position to it.
    btVector3 n =
        normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (all) {
      hits.push_back({r.m_hitFraction, c, n});
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;  // keep going to the end
    }
    // An equal fraction passes this test, so of two hits at the same distance the one reported
    // later stays.
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    // Lowering the limit lets Bullet skip whatever lies further along the ray.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hits.assign(1, {r.m_hitFraction, c, n});
    return r.m_hitFraction;
  }
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  uint32_t mask = 0;
  bool triggers = false;
  struct Hit {
    float fraction;
    Collider* collider;
    btVector3 point, normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const Body* b = BodyOf(r.m_hitCollisionObject);
    int child = (b && b->compound && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = b ? b->ColliderAt(child) : nullptr;
    if (!c || !LayerIn(*c, mask)) return m_closestHitFraction;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Bullet names it local, but the sweep's hit point is in world space.
    hits.push_back({r.m_hitFraction, c, r.m_hitPointLocal, n});
    return m_closestHitFraction;  // left at 1: every object along the way reports
  }
};

// Gathers colliders from the contact points between the probe and one other object. A collider is
// added once per touching point, so the list can hold duplicates until OverlapSphere removes them.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  uint32_t mask = 0;
  bool triggers = false;
  std::vector<Collider*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bounding boxes overlap for near misses too: only real contact counts.
    if (cp.getDistance() > 0) return 0;
    // Bullet may hand over the pair in either order. The object pointer tells which side is the
    // probe, and the child index must come from the other side.
    bool firstIsQuery = w0->getCollisionObject() == query;
    const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = firstIsQuery ? index1 : index0;
    const Body* b = BodyOf(other);
    if (!b) return 0;
    Collider* c = b->ColliderAt(index);
    if (c && LayerIn(*c, mask)) found.push_back(c);
    return 0;
  }
};

// What the tree holds near the query, through the same filter Bullet's own test applies.
struct OverlapCandidates final : btBroadphaseAabbCallback {
  uint32_t mask = 0;
  bool triggers = false;
  std::vector<btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    if (Accepts(proxy, mask, triggers)) found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// Whether a sphere meets a box the way Bullet's convex test sees it: the box's margin rounds
// its edges and corners, so it is the core box grown by the margin on every side.
bool SphereMeetsBox(const btVector3& centre, btScalar radius, const btTransform& pose, const btBoxShape& box) {
  // In the box's own frame the box is axis-aligned, so each axis can be clamped on its own.
  const btVector3 local = pose.invXform(centre);
  const btVector3 h = box.getHalfExtentsWithoutMargin();
  btVector3 q = local;
  // q becomes the point of the core box nearest the centre. A centre inside the core is left as it
  // is, which gives distance 0 and so a hit.
  for (int i = 0; i < 3; ++i) q[i] = std::clamp(q[i], -h[i], h[i]);
  const btScalar reach = radius + box.getMargin();
  // Example: half extents 0.5 with margin 0.04 leave a core of 0.46, and radius 0.5 reaches 0.54.
  // A centre at (0.9, 0, 0) is 0.44 from the core and meets it; at (0.9, 0.9, 0) the squared
  // distance is 0.3872 against 0.2916, a miss past the rounded edge.
  return (local - q).length2() <= reach * reach;
}

// The boxes of a body, as colliders: a plain box or a compound of boxes. False for any other
// shape, which is left to Bullet's own test.
bool OverlapBoxes(const btVector3& centre, btScalar radius, const btCollisionObject& o, const Body& b, uint32_t mask,
                  std::vector<Collider*>& found) {
  const btCollisionShape* shape = o.getCollisionShape();
  const btTransform& pose = o.getWorldTransform();
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    // True means the body has been dealt with, not that it was hit: a miss returns true as well,
    // so that the caller does not run Bullet's test on it.
    if (!SphereMeetsBox(centre, radius, pose, *static_cast<const btBoxShape*>(shape))) return true;
    Collider* c = b.ColliderAt(-1);
    if (c && LayerIn(*c, mask)) found.push_back(c);
    return true;
  }
  if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
  const auto* compound = static_cast<const btCompoundShape*>(shape);
  const int n = compound->getNumChildShapes();
  // All children are checked before any is tested, so `found` is untouched whenever the answer is
  // false and Bullet's test takes over the whole body.
  for (int i = 0; i < n; ++i)
    if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  for (int i = 0; i < n; ++i) {
    const btTransform child = pose * compound->getChildTransform(i);
    if (!SphereMeetsBox(centre, radius, child, *static_cast<const btBoxShape*>(compound->getChildShape(i)))) continue;
    // Build adds child shapes and colliders in the same order, so the child's index is also the
    // collider's.
    Collider* c = b.ColliderAt(i);
    if (c && LayerIn(*c, mask)) found.push_back(c);
  }
  return true;
}

}  // namespace

// Returns whether anything was hit. A non-null `all` switches the callback to collecting and gets
// the hits appended, without being cleared first; on false neither output is written.
bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t mask, bool triggers,
                           std::vector<RaycastHit>* all, RaycastHit* closest) {
  Vec3 d = math::Normalized(dir);
  // Written as !(x > 0) so that a NaN distance is refused too.
  if (d == Vec3(0) || !(maxDistance > 0) || mask == 0) return false;
  // Builds the colliders and bodies still queued, so that the ray can meet them. It does not push
  // moves of bodies already built; OnFixedStep does that.
  Sync();
  // The cap keeps the end point finite for an infinite maxDistance. Bullet's fractions are then
  // parts of `len`, not of maxDistance.
  float len = std::min(maxDistance, Physics::kMaxRayDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
  RayCallback cb;
  cb.mask = mask;
  cb.triggers = triggers;
  cb.all = all != nullptr;
  {
    SolidOnly solid(impl_->broadphase.get(), !triggers);
    impl_->world->rayTest(from, to, cb);
  }
  if (cb.hits.empty()) return false;
  auto toHit = [&](const RayCallback::Hit& h) {
    RaycastHit out;
    // With len 50 a fraction of 0.2 gives a distance of 10; d has unit length, so the point is
    // origin + d * 10.
    out.distance = h.fraction * len;
    out.point = origin + d * out.distance;
    out.normal = math::Normalized(ToVec(h.normal));
    out.collider = h.collider;
    out.rigidbody = h.collider->attachedRigidbody();
    return out;
  };
  if (all) {
    // One hit per collider (a mesh can be crossed several times), nearest first.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
      // Ties go by instance id, so the order does not depend on how Bullet walked its tree.
      if (x.fraction != y.fraction) return x.fraction < y.fraction;
      return x.collider->InstanceId() < y.collider->InstanceId();
    });
    std::vector<Collider*> seen;
    for (const auto& h : cb.hits) {
      if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
      seen.push_back(h.collider);
      all->push_back(toHit(h));
    }
  }
  // Correct in both modes: `all` has just sorted the hits, and without it there is only one.
  if (closest) *closest = toHit(cb.hits.front());
  return true;
}

// Sweeps a sphere along the direction and returns every accepted collider it meets, once each. The
// callback never lowers its limit, so sorting by fraction is what puts the nearest first.
std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vec3& origin, float radius, const Vec3& dir,
                                                    float maxDistance, uint32_t mask, bool triggers) {
  Vec3 d = math::Normalized(dir);
  if (d == Vec3(0) || !(maxDistance > 0) || !(radius >= 0) || mask == 0) return {};
  Sync();
  const float len = std::min(maxDistance, Physics::kMaxRayDistance);
  // A radius of 0 is allowed and becomes a very thin sphere.
  btSphereShape sphere(std::max(radius, 1e-4f));
  SweepCallback cb;
  cb.mask = mask;
  cb.triggers = triggers;
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * len));
  {
    SolidOnly solid(impl_->broadphase.get(), !triggers);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
  }
  // One hit per collider (a compound or a mesh reports each part), nearest first.
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
    if (x.fraction != y.fraction) return x.fraction < y.fraction;
    return x.collider->InstanceId() < y.collider->InstanceId();
  });
  std::vector<RaycastHit> out;
  std::vector<Collider*> seen;
  for (const auto& h : cb.hits) {
    if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
    seen.push_back(h.collider);
    RaycastHit hit;
    // This is how far the sphere's centre travels, not the distance to the contact point. With
    // radius 1, len 20 and fraction 0.25 the distance is 5, while a wall met head-on is 6 away.
    hit.distance = h.fraction * len;
    hit.point = ToVec(h.point);
    hit.normal = math::Normalized(ToVec(h.normal));
    hit.collider = h.collider;
    hit.rigidbody = h.collider->attachedRigidbody();
    out.push_back(hit);
  }
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, uint32_t mask, bool triggers) {
  if (radius < 0 || mask == 0) return {};
  Sync();
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  // The probe is never added to the world; it only points at `sphere`, which must outlive it.
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  OverlapCallback cb;
  cb.query = &probe;
  cb.mask = mask;
  cb.triggers = triggers;
  // Boxes are met in closed form; Bullet would run its general convex test on each (most of
  // a hit's two queries). Any other shape still goes through Bullet.
  OverlapCandidates near;
  near.mask = mask;
  near.triggers = triggers;
  {
    btVector3 lo, hi;
    sphere.getAabb(probe.getWorldTransform(), lo, hi);
    SolidOnly solid(impl_->broadphase.get(), !triggers);
    // The tree only gathers bodies whose bounds meet the sphere's box; the exact tests run after
    // the walk.
    impl_->broadphase->aabbTest(lo, hi, near);
  }
  const btVector3 at = ToBt(centre);
  for (btCollisionObject* o : near.found) {
    const Body* b = BodyOf(o);
    if (!b || !OverlapBoxes(at, sphere.getRadius(), *o, *b, mask, cb.found))
      impl_->world->contactPairTest(&probe, o, cb);
  }
  std::sort(cb.found.begin(), cb.found.end(),
            [](const Collider* a, const Collider* b) { return a->InstanceId() < b->InstanceId(); });
  // std::unique drops only neighbouring duplicates, so the sort by instance id has to come first.
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  // A member of a local is not moved implicitly: without std::move the vector would be copied.
  return std::move(cb.found);
}

std::vector<DebugShape> PhysicsWorld::DebugShapes() {
  std::vector<DebugShape> out;
  for (auto& bp : impl_->bodies) {
    const Body& b = *bp;
    Color color(0.6f, 0.6f, 0.6f);  // static
    // The order matters: a kinematic body left alone is put to sleep by OnFixedStep, so it must be
    // tested as kinematic before the sleeping colour is considered.
    if (b.kind == Body::Kind::Trigger) color = Color(1, 0.9f, 0.2f);
    else if (b.rigid && b.rigid->isKinematicObject()) color = Color(0.3f, 0.5f, 1);
    else if (b.rigid && !b.rigid->isActive()) color = Color(0.1f, 0.4f, 0.1f);
    else if (b.rigid) color = Color(0.2f, 1, 0.3f);
    const btTransform& x = b.object->getWorldTransform();
    // Runs over colliders rather than bodies, so a body without any draws nothing.
    for (size_t i = 0; i < b.colliders.size(); ++i) {
      const btCollisionShape* shape = b.shape.get();
      btTransform pose = x;
      if (b.compound) {
        auto* cs = static_cast<const btCompoundShape*>(b.shape.get());
        shape = cs->getChildShape(static_cast<int>(i));
        pose = x * cs->getChildTransform(static_cast<int>(i));
      }
      DebugShape d;
      d.color = color;
      if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        d.kind = DebugShape::Kind::Sphere;
        d.position = ToVec(pose.getOrigin());
        d.size = Vec3(2 * static_cast<const btSphereShape*>(shape)->getRadius());
      } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        d.position = ToVec(pose.getOrigin());
        d.rotation = ToQuat(pose.getRotation());
        // The margin lies inside the box, so the extents with margin give its full size: half
        // extents of 0.5 draw as 1.
        d.size = ToVec(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()) * 2.f;
      } else {
        // Other shapes, such as capsules and meshes, show as their world-aligned bounds. The
        // rotation is already in those bounds, so none is set.
        btVector3 lo, hi;
        shape->getAabb(pose, lo, hi);
        d.position = ToVec((lo + hi) * 0.5f);
        d.size = ToVec(hi - lo);
      }
      out.push_back(d);
    }
  }
  return out;
}

}  // namespace engine
