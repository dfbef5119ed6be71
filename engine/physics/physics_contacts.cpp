// Which pairs started touching in the last step, and telling both sides.
#include <algorithm>

#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::CollectContacts() {
  WorldImpl& w = *impl_;
  // Contacts: pairs that touched during the step, diffed against the last step. A point
  // touched when it is at distance <= 0, or when the solver pushed on it: a fast body that
  // continuous detection stops or turns short of a surface leaves only such a point, with
  // the gap it had at the start of the step. A pair already touching stays so while it is
  // within kStay: resting bodies jitter by fractions of a millimetre and must not hit anew.
  constexpr float kStay = 0.01f;
  auto touched = [](const btManifoldPoint& p) { return p.getDistance() <= 0 || p.getAppliedImpulse() > 0; };
  std::vector<Touch>& now = w.touches;
  now.clear();
  int n = w.dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = w.dispatcher->getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    int first = -1;
    float nearest = 0;
    bool fresh = false;  // the chosen point touched in this step
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      const bool t = touched(p);
      const float d = p.getDistance();
      if (!t && d > kStay) continue;
      // A point that touched wins over one that only lingers, then the nearest.
      if (first < 0 || (t && !fresh) || (t == fresh && d < nearest)) {
        first = j;
        nearest = d;
        fresh = t;
      }
    }
    if (first < 0) continue;
    Body* ba = BodyOf(m->getBody0());
    Body* bb = BodyOf(m->getBody1());
    if (!ba || !bb) continue;
    const btManifoldPoint& p = m->getContactPoint(first);
    Collider* ca = ba->ColliderAt(p.m_index0);
    Collider* cb = bb->ColliderAt(p.m_index1);
    if (!ca || !cb || ca == cb) continue;
    bool trigger = ba->kind == Body::Kind::Trigger || bb->kind == Body::Kind::Trigger;
    if (!trigger) {
      // Collisions need a body the solver moves.
      bool dynA = ba->rigid && !ba->rigid->isStaticOrKinematicObject();
      bool dynB = bb->rigid && !bb->rigid->isStaticOrKinematicObject();
      if (!dynA && !dynB) continue;
    }
    uint64_t ia = ca->InstanceId(), ib = cb->InstanceId();
    if (ia > ib) {
      std::swap(ia, ib);
      std::swap(ca, cb);
    }
    now.push_back({{ia, ib}, ca, cb, m, trigger, fresh});
  }
  // One entry per pair, the first in manifold order, but a fresh manifold wins over one
  // that is only lingering (a fast body's predicted contacts and its own for one pair).
  w.chosen.Clear();
  for (int i = 0; i < static_cast<int>(now.size()); ++i) {
    int& kept = w.chosen.Insert(now[static_cast<size_t>(i)].key, i);
    if (now[static_cast<size_t>(i)].fresh && !now[static_cast<size_t>(kept)].fresh) kept = i;
  }
  PairTable& keys = w.nextTouching;
  keys.Clear();
  w.entered.clear();
  for (int i = 0; i < static_cast<int>(now.size()); ++i) {
    const Touch& t = now[static_cast<size_t>(i)];
    if (*w.chosen.Find(t.key) != i) continue;
    const bool was = w.touching.Find(t.key) != nullptr;
    if (was || t.fresh) keys.Insert(t.key, 0);
    if (!was && t.fresh) w.entered.push_back(i);
  }
  // Told in the order of the pairs' ids, whatever the manifolds' order.
  std::sort(w.entered.begin(), w.entered.end(),
            [&now](int x, int y) { return now[static_cast<size_t>(x)].key < now[static_cast<size_t>(y)].key; });
  for (int i : w.entered) {
    const Touch& t = now[static_cast<size_t>(i)];
    PendingEvent ev;
    ev.trigger = t.trigger;
    ev.a = t.a;
    ev.b = t.b;
    if (t.trigger) {
      // Triggers need a rigid body on one side, as in the familiar engines.
      if (!t.a->attachedRigidbody() && !t.b->attachedRigidbody()) continue;
    } else {
      Body* b0 = BodyOf(t.m->getBody0());
      bool aIs0 = b0 == t.a->link_.body;
      auto vel = [](Body* b) {
        if (!b->rigid) return Vec3(0);
        if (b->rigid->isStaticOrKinematicObject()) return ToVec(b->rigid->getLinearVelocity());
        return ToVec(b->preStepVelocity);
      };
      ev.velocityA = vel(t.a->link_.body);
      ev.velocityB = vel(t.b->link_.body);
      for (int j = 0; j < t.m->getNumContacts(); ++j) {
        const btManifoldPoint& p = t.m->getContactPoint(j);
        if (!touched(p)) continue;
        ContactPoint cp;
        // Kept as the point on b's surface; the other side gets the one on a's.
        cp.point = ToVec(aIs0 ? p.getPositionWorldOnB() : p.getPositionWorldOnA());
        ev.pointsOnA.push_back(ToVec(aIs0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB()));
        // Bullet's normal points from body1 towards body0.
        Vec3 n1to0 = ToVec(p.m_normalWorldOnB);
        cp.normal = aIs0 ? n1to0 : -n1to0;
        cp.separation = p.getDistance();
        cp.thisCollider = t.a;
        cp.otherCollider = t.b;
        ev.points.push_back(cp);
      }
    }
    w.events.push_back(std::move(ev));
  }
  std::swap(w.touching, keys);
}

// --- Delivery ------------------------------------------------------------------------------

namespace {

// Everything that hears about a collider's contacts: its object's components, and the
// components of its body's object when the collider sits below it.
void Receivers(Collider& c, std::vector<Component*>& found, std::vector<Ref<Component>>& out) {
  found.clear();
  c.gameObject().GetComponents(found);
  if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
    rb->gameObject().GetComponents(found);
  out.assign(found.begin(), found.end());
}

bool Gone(const Object* o) { return !o || Runtime::Get().IsBeingDestroyed(*o); }

Collision Seen(Collider& self, Collider& other, const PendingEvent& ev, bool fromA) {
  Collision c;
  c.collider = &other;
  c.thisCollider = &self;
  Rigidbody* rb = other.attachedRigidbody();
  c.rigidbody = rb;
  c.gameObject = rb ? &rb->gameObject() : &other.gameObject();
  c.relativeVelocity = fromA ? ev.velocityB - ev.velocityA : ev.velocityA - ev.velocityB;
  c.contacts = ev.points;
  if (!fromA)
    for (size_t i = 0; i < c.contacts.size(); ++i) {
      ContactPoint& p = c.contacts[i];
      p.point = ev.pointsOnA[i];
      p.normal = -p.normal;
      std::swap(p.thisCollider, p.otherCollider);
    }
  return c;
}

}  // namespace

void PhysicsWorld::Deliver() {
  WorldImpl& w = *impl_;
  if (w.delivering) return;
  w.delivering = true;
  std::vector<PendingEvent>& events = w.delivered;
  events.swap(w.events);
  for (const PendingEvent& ev : events) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? ev.a.Get() : ev.b.Get();
      Collider* other = side == 0 ? ev.b.Get() : ev.a.Get();
      // The other side may be on its way out (it still touched us this step), but an
      // object switched off has left the world.
      if (!other || Gone(self) || !self->gameObject().IsActiveInHierarchy() ||
          !other->gameObject().IsActiveInHierarchy())
        continue;
      Collision collision;
      if (!ev.trigger) collision = Seen(*self, *other, ev, side == 0);
      // Disabled components hear it too (they may want to wake up); switched-off objects do not.
      Receivers(*self, w.found, w.receivers);
      for (Ref<Component>& r : w.receivers) {
        // A handler may destroy either side, or this receiver, at any point.
        if (Gone(r.Get()) || !ev.a || !ev.b || !r->gameObject().IsActiveInHierarchy()) continue;
        if (ev.trigger) r->OnTriggerEnter(*other);
        else r->OnCollisionEnter(collision);
      }
    }
  }
  events.clear();
  w.delivering = false;
}

}  // namespace engine
