#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "engine/physics/body.h"

namespace engine::physics_detail {
namespace {

// The step numbers and joins only the simulated objects of the world, keeping its own list
// of them through adds, removals and kind changes. Piles of boxes on static, kinematic and
// moving ground are changed at random between steps, and after every step the list, the
// island tags and the bodies are checked against the whole world.
class IslandsTest : public ::testing::Test {
 protected:
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  SplitBroadphase broadphase{&PairFilter::TreeFor};
  FastRowSolver solver;
  StepWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape box{btVector3(0.4f, 0.4f, 0.4f)};
  btBoxShape slab{btVector3(3, 0.5f, 3)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // in the world or out of it
  std::mt19937 rng{7};

  btScalar sleepAfter = gDeactivationTime;  // Bullet's is one for every world

  IslandsTest() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    gDeactivationTime = 1;
  }
  ~IslandsTest() override {
    for (int i = world.getNumCollisionObjects(); i-- > 0;)
      world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    gDeactivationTime = sleepAfter;
  }
  btRigidBody* Body(float mass, const btVector3& at, btCollisionShape* shape) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(at);
    auto* r = new btRigidBody(info);
    objects.emplace_back(r);
    return r;
  }
  static void MakeKinematic(btRigidBody& r, bool on) {
    if (on) {
      r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      r.setMassProps(0, btVector3(0, 0, 0));
      r.setLinearVelocity(btVector3(0, 0, 0));
      r.setAngularVelocity(btVector3(0, 0, 0));
      r.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      btVector3 inertia;
      r.getCollisionShape()->calculateLocalInertia(1, inertia);
      r.setMassProps(1, inertia);
      r.updateInertiaTensor();
      r.forceActivationState(ACTIVE_TAG);
    }
  }
  void AddPlain(btCollisionObject* o) {
    world.addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  // Three platforms (static, kinematic, a plain static object) each with a pile on it.
  void Build() {
    const btVector3 at[3] = {{-8, 0, 0}, {0, 0, 0}, {8, 0, 0}};
    world.addRigidBody(Body(0, at[0], &slab));
    btRigidBody* lift = Body(0, at[1], &slab);
    MakeKinematic(*lift, true);
    world.addRigidBody(lift);
    auto* plain = new btCollisionObject;
    plain->setCollisionShape(&slab);
    plain->getWorldTransform().setOrigin(at[2]);
    plain->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    objects.emplace_back(plain);
    AddPlain(plain);
    for (const btVector3& base : at)
      for (int i = 0; i < 4; ++i) world.addRigidBody(Body(1, base + btVector3(0.1f * i, 1 + 0.85f * i, 0), &box));
  }
  // One change at random: a box dropped in, an object taken out or put back, a box turned
  // kinematic or back.
  void Change() {
    std::uniform_int_distribution<int> what(0, 3);
    std::uniform_int_distribution<size_t> which(0, objects.size() - 1);
    btCollisionObject* o = objects[which(rng)].get();
    btRigidBody* r = btRigidBody::upcast(o);
    const bool in = o->getWorldArrayIndex() >= 0;
    switch (what(rng)) {
      case 0: {
        std::uniform_int_distribution<int> platform(-1, 1);
        std::uniform_real_distribution<float> x(-2, 2);
        world.addRigidBody(Body(1, btVector3(8.f * platform(rng) + x(rng), 3, x(rng)), &box));
        break;
      }
      case 1:
        if (in && o->getCollisionShape() == &box) world.removeCollisionObject(o);
        break;
      case 2:
        if (!in && r) world.addRigidBody(r);
        if (!in && !r) AddPlain(o);
        break;
      case 3:
        if (in && r && o->getCollisionShape() == &box) {
          world.removeRigidBody(r);
          MakeKinematic(*r, !r->isKinematicObject());
          world.addRigidBody(r);
        }
        break;
    }
  }
  // The islands of the last step from the world's contacts and joints, by union-find over
  // the whole array: whether a and b share one.
  std::map<const btCollisionObject*, int> Components() {
    const int n = world.getNumCollisionObjects();
    std::vector<int> up(static_cast<size_t>(n));
    std::iota(up.begin(), up.end(), 0);
    auto find = [&](int i) {
      while (up[static_cast<size_t>(i)] != i) i = up[static_cast<size_t>(i)];
      return i;
    };
    auto join = [&](const btCollisionObject* a, const btCollisionObject* b) {
      if (a->isStaticOrKinematicObject() || b->isStaticOrKinematicObject()) return;
      up[static_cast<size_t>(find(a->getWorldArrayIndex()))] = find(b->getWorldArrayIndex());
    };
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() > 0) join(m->getBody0(), m->getBody1());
    }
    std::map<const btCollisionObject*, int> out;
    for (int i = 0; i < n; ++i) out[world.getCollisionObjectArray()[i]] = find(i);
    return out;
  }
};

TEST_F(IslandsTest, OnlySimulatedObjectsAreIslandedAndEveryIslandIsWhole) {
  Build();
  for (int step = 0; step < 400; ++step) {
    if (step % 3 == 0) Change();
    world.stepSimulation(1.f / 60, 0, 1.f / 60);

    const btCollisionObjectArray& all = world.getCollisionObjectArray();
    std::vector<btCollisionObject*> simulated;
    for (int i = 0; i < all.size(); ++i)
      if (!all[i]->isStaticOrKinematicObject()) simulated.push_back(all[i]);
    ASSERT_EQ(world.simulated(), simulated) << "step " << step;

    const auto components = Components();
    for (int i = 0; i < all.size(); ++i) {
      const btCollisionObject* a = all[i];
      if (a->isStaticOrKinematicObject()) {
        EXPECT_EQ(a->getIslandTag(), -1) << "step " << step;
        EXPECT_LT(a->getCompanionId(), 0) << "step " << step;
        continue;
      }
      for (int j = i + 1; j < all.size(); ++j) {
        const btCollisionObject* b = all[j];
        if (b->isStaticOrKinematicObject()) continue;
        EXPECT_EQ(a->getIslandTag() == b->getIslandTag(), components.at(a) == components.at(b))
            << "step " << step << ": objects " << i << " and " << j;
      }
      // The solver was handed each awake body: none over a platform sinks into it.
      const btVector3& p = a->getWorldTransform().getOrigin();
      const float off = std::min({std::abs(p.x() + 8), std::abs(p.x()), std::abs(p.x() - 8)});
      if (off < 2.9f && std::abs(p.z()) < 2.9f) {
        EXPECT_GT(p.y(), 0.3f) << "step " << step << ": object " << i;
      }
    }
  }
}

TEST_F(IslandsTest, PilesSleepAndWakeWhenTheirSupportGoes) {
  Build();
  objects[1]->forceActivationState(ISLAND_SLEEPING);  // as the game puts an unmoved kinematic body
  for (int step = 0; step < 240; ++step) world.stepSimulation(1.f / 60, 0, 1.f / 60);
  for (btCollisionObject* o : world.simulated())
    EXPECT_EQ(o->getActivationState(), ISLAND_SLEEPING) << o->getWorldTransform().getOrigin().x();
  // Taking away the static platform (made first) wakes its pile, which falls; the others sleep.
  btCollisionObject* platform = objects[0].get();
  const btVector3 lo = platform->getWorldTransform().getOrigin() - btVector3(3.1f, 0, 3.1f);
  const btVector3 hi = platform->getWorldTransform().getOrigin() + btVector3(3.1f, 10, 3.1f);
  world.removeCollisionObject(platform);
  for (btCollisionObject* o : world.simulated()) {
    const btVector3& p = o->getWorldTransform().getOrigin();
    if (p.x() > lo.x() && p.x() < hi.x()) o->activate(true);  // as the game wakes what touched it
  }
  for (int step = 0; step < 60; ++step) world.stepSimulation(1.f / 60, 0, 1.f / 60);
  for (btCollisionObject* o : world.simulated()) {
    const btVector3& p = o->getWorldTransform().getOrigin();
    if (p.x() > lo.x() && p.x() < hi.x()) EXPECT_LT(p.y(), -0.5f) << "a box of the pile whose platform went";
    else EXPECT_EQ(o->getActivationState(), ISLAND_SLEEPING);
  }
}

}  // namespace
}  // namespace engine::physics_detail
