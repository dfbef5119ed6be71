#include "engine/physics/narrowphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::physics_detail {
namespace {

// Two unit boxes in a bare collision world whose dispatcher uses the kept box pairs: a floor
// whose top face is at y = 0, and a box moved by hand above it.
struct BoxOnFloor {
  BoxOnFloor() {
    btDefaultCollisionConstructionInfo pools;
    pools.m_customCollisionAlgorithmMaxElementSize = RestingBoxBox::AlgorithmSize();
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxBox);
    world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, config.get());
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    box.setCollisionShape(&boxShape);
    world->addCollisionObject(&floor);
    world->addCollisionObject(&box);
  }
  ~BoxOnFloor() {
    world->removeCollisionObject(&box);
    world->removeCollisionObject(&floor);
  }
  // The box turned by `angle` about z and lifted so that its lowest edge is at y = -sink.
  void Lean(float angle, float sink) {
    btQuaternion q(btVector3(0, 0, 1), angle);
    btTransform at(q, btVector3(0, 0, 0));
    btVector3 lo, hi;
    boxShape.getAabb(at, lo, hi);
    at.setOrigin(btVector3(0, -lo.y() - sink, 0));
    box.setWorldTransform(at);
    world->performDiscreteCollisionDetection();
  }
  const btPersistentManifold* Manifold() const {
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      if (m->getNumContacts() > 0) return m;
    }
    return nullptr;
  }

  RestingBoxBox boxBox;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  std::unique_ptr<btCollisionWorld> world;
  btBoxShape floorShape{btVector3(20, 0.5f, 20)};
  btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
  btCollisionObject floor, box;
};

// A box tipped down onto its face a little at a time, each step well under the slack: the
// kept points are looked for again once the moves add up to it, so the edge that comes down
// has points under it before it is in the floor by more than twice the slack, and the box
// ends on both of its lower edges.
TEST(RestingBoxBoxTest, SmallMovesThatAddUpFindTheNewPoints) {
  BoxOnFloor s;
  const float start = 0.15f, sink = 0.01f;
  const int steps = 200;  // the far edge comes down under 0.4 mm a step
  s.Lean(start, sink);
  ASSERT_NE(s.Manifold(), nullptr);
  auto pointUnderFarEdge = [&] {
    const btPersistentManifold* m = s.Manifold();
    for (int p = 0; m && p < m->getNumContacts(); ++p)
      if (m->getContactPoint(p).getPositionWorldOnB().x() > 0.4f) return true;
    return false;
  };
  for (int i = 1; i <= steps; ++i) {
    s.Lean(start * static_cast<float>(steps - i) / steps, sink);
    const float farDepth = -(s.box.getWorldTransform() * btVector3(0.5f, -0.5f, 0)).y();
    if (farDepth > 2 * RestingBoxBox::kBoxBoxSlack) {
      EXPECT_TRUE(pointUnderFarEdge()) << "step " << i;
    }
  }
  const btPersistentManifold* m = s.Manifold();
  ASSERT_NE(m, nullptr);
  float left = 1;
  for (int p = 0; p < m->getNumContacts(); ++p) {
    left = std::min(left, m->getContactPoint(p).getPositionWorldOnB().x());
    EXPECT_NEAR(m->getContactPoint(p).getDistance(), -sink, 1e-3f);
  }
  EXPECT_LT(left, -0.4f) << "a point under the edge it stood on";
  EXPECT_TRUE(pointUnderFarEdge());
}

// Kept points are not left as they were: each step gives them the boxes' poses, so a box
// lifted out of the floor in steps under the slack reads as deep or apart as it now is.
TEST(RestingBoxBoxTest, KeptPointsFollowTheBoxes) {
  BoxOnFloor s;
  s.Lean(0, 0.004f);
  ASSERT_NE(s.Manifold(), nullptr);
  for (int i = 1; i <= 30; ++i) {
    const float gap = -0.004f + 0.0004f * static_cast<float>(i);
    s.Lean(0, -gap);
    const btPersistentManifold* m = s.Manifold();
    ASSERT_NE(m, nullptr) << "gap " << gap;
    for (int p = 0; p < m->getNumContacts(); ++p) EXPECT_NEAR(m->getContactPoint(p).getDistance(), gap, 1e-4f);
  }
}

}  // namespace
}  // namespace engine::physics_detail
