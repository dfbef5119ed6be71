// The reference stress battle: 200 soldiers, 40 trucks, 10 gun nests, 6 launchers and 20
// buildings of 33-73 pieces, with the bot firing all the time. A whole game frame against
// the physics step alone over the same bodies, in the same run.
#include <benchmark/benchmark.h>

#include "app/autoplay.h"
#include "engine/audio/audio_clip.h"
#include "testing/game_world.h"
#include "battle/game_manager.h"
#include "engine/input/input_system.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"

#include <unordered_map>
#include "progression/player_manager.h"

namespace {
struct Stress {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/content", 5};
  explicit Stress(bool bot = true, const char* scene = "SC Stress", int warmUp = 120) {
    engine::AudioClip::SetDecoding(engine::AudioClip::Decoding::Never);  // as the headless game
    game.LoadScene(scene);
    // The gunship must live through the whole measurement.
    patroller::PlayerManager::SetMaxHP(1000000000);
    patroller::PlayerManager::SetCurrentHP(1000000000);
    engine::Runtime& rt = game.world().runtime();
    if (bot) rt.AddSystem(std::make_unique<patroller::app::AutoplayBot>(engine::InputSystem::Get()->scripted(), 1000));
    game.Step(warmUp);  // alerted, firing, first pieces falling
  }
};
}  // namespace

static void BM_StressGameFrame(benchmark::State& state) {
  Stress s;  // one world per benchmark: others in this program must not see it
  for (auto _ : state) s.game.Step(1);
  state.counters["objects"] = static_cast<double>(s.game.world().runtime().ObjectCount());
}
BENCHMARK(BM_StressGameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same battle with the fire control simply held, without the bot's target search.
static void BM_StressGameFrameHeldFire(benchmark::State& state) {
  Stress s(false);
  for (auto _ : state) {
    if (auto* gm = patroller::GameManager::instance.Get(); gm && !gm->IsFiring()) gm->SetIsFiring(true);
    s.game.Step(1);
  }
}
BENCHMARK(BM_StressGameFrameHeldFire)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: bare Bullet stepping copies of the same bodies (shapes, masses, flags,
// filters, velocities, ragdoll joints), with the least filter a bare user would write
// (pairs need a simulated side), and moving the kinematic bodies each step exactly as the
// game moved them: their poses are recorded over the game's next frames and replayed with
// setWorldTransform and updateSingleAabb. One replayed step per recorded frame, each of
// one fixed step, so compare per step: a game frame has 50/60 fixed steps on average.
namespace {
struct BareStress {
  struct OneSimulated final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
          !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
      auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
      auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
      return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
    }
  } filter;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the game frees its own as it goes
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  btCollisionShape* Clone(const btCollisionShape* from) {
    std::unique_ptr<btCollisionShape> to;
    switch (from->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: {
        auto* b = static_cast<const btBoxShape*>(from);
        to = std::make_unique<btBoxShape>(b->getHalfExtentsWithMargin());
        break;
      }
      case SPHERE_SHAPE_PROXYTYPE:
        to = std::make_unique<btSphereShape>(static_cast<const btSphereShape*>(from)->getRadius());
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* c = static_cast<const btCapsuleShape*>(from);
        float r = c->getRadius(), h = 2 * c->getHalfHeight();
        if (c->getUpAxis() == 0) to = std::make_unique<btCapsuleShapeX>(r, h);
        else if (c->getUpAxis() == 2) to = std::make_unique<btCapsuleShapeZ>(r, h);
        else to = std::make_unique<btCapsuleShape>(r, h);
        break;
      }
      case COMPOUND_SHAPE_PROXYTYPE: {
        auto* c = static_cast<const btCompoundShape*>(from);
        auto compound = std::make_unique<btCompoundShape>(true, c->getNumChildShapes());
        for (int i = 0; i < c->getNumChildShapes(); ++i)
          compound->addChildShape(c->getChildTransform(i), Clone(c->getChildShape(i)));
        to = std::move(compound);
        break;
      }
      case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        auto* m = static_cast<const btBvhTriangleMeshShape*>(from);
        auto mesh = std::make_unique<btTriangleMesh>();
        struct Copy final : btTriangleCallback {
          btTriangleMesh* out;
          void processTriangle(btVector3* t, int, int) override { out->addTriangle(t[0], t[1], t[2]); }
        } copy;
        copy.out = mesh.get();
        btVector3 big(1e9f, 1e9f, 1e9f);
        m->processAllTriangles(&copy, -big, big);
        to = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        meshes.push_back(std::move(mesh));
        break;
      }
      default: to = std::make_unique<btSphereShape>(0.01f);
    }
    to->setMargin(from->getMargin());
    shapes.push_back(std::move(to));
    return shapes.back().get();
  }
  std::unordered_map<const btCollisionObject*, size_t> copyOf;  // the game's object -> ours
  // Its shape then: a freed body's address may come back for another one.
  std::unordered_map<const btCollisionObject*, const btCollisionShape*> shapeOf;
  std::vector<std::vector<std::pair<size_t, btTransform>>> moves;  // per recorded step

  explicit BareStress(Stress& s) {
    using engine::physics_detail::WorldImpl;
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    WorldImpl& w = s.game.world().runtime().GetSystem<engine::PhysicsWorld>()->impl();
    std::unordered_map<const btRigidBody*, btRigidBody*> rigid;
    for (auto& b : w.bodies) {
      const btCollisionObject& from = *b->object;
      std::unique_ptr<btCollisionObject> o;
      if (const btRigidBody* r = b->rigid) {
        const btVector3& ii = r->getInvInertiaDiagLocal();
        btScalar mass = r->getInvMass() > 0 ? 1 / r->getInvMass() : 0;
        btVector3 inertia(ii.x() > 0 ? 1 / ii.x() : 0, ii.y() > 0 ? 1 / ii.y() : 0, ii.z() > 0 ? 1 / ii.z() : 0);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, Clone(b->shape.get()), inertia);
        info.m_startWorldTransform = from.getWorldTransform();
        info.m_friction = from.getFriction();
        info.m_linearDamping = r->getLinearDamping();
        info.m_angularDamping = r->getAngularDamping();
        auto copy = std::make_unique<btRigidBody>(info);
        copy->setCollisionFlags(from.getCollisionFlags());
        copy->setFlags(r->getFlags());
        copy->setLinearFactor(r->getLinearFactor());
        copy->setAngularFactor(r->getAngularFactor());
        copy->setCcdMotionThreshold(r->getCcdMotionThreshold());
        copy->setCcdSweptSphereRadius(r->getCcdSweptSphereRadius());
        world.addRigidBody(copy.get(), b->group, b->mask);
        copy->setGravity(r->getGravity());
        copy->setLinearVelocity(r->getLinearVelocity());
        copy->setAngularVelocity(r->getAngularVelocity());
        rigid[r] = copy.get();
        o = std::move(copy);
      } else {
        o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(Clone(b->shape.get()));
        o->setWorldTransform(from.getWorldTransform());
        o->setFriction(from.getFriction());
        o->setCollisionFlags(from.getCollisionFlags());
        world.addCollisionObject(o.get(), b->group, b->mask);
      }
      o->forceActivationState(from.getActivationState());
      copyOf[&from] = objects.size();
      shapeOf[&from] = from.getCollisionShape();
      objects.push_back(std::move(o));
    }
    for (int i = 0; i < w.world->getNumConstraints(); ++i) {
      auto* c = dynamic_cast<btConeTwistConstraint*>(w.world->getConstraint(i));
      if (!c || !rigid.count(&c->getRigidBodyA()) || !rigid.count(&c->getRigidBodyB())) continue;
      auto j = std::make_unique<btConeTwistConstraint>(*rigid[&c->getRigidBodyA()], *rigid[&c->getRigidBodyB()],
                                                       c->getAFrame(), c->getBFrame());
      j->setLimit(c->getSwingSpan1(), c->getSwingSpan2(), c->getTwistSpan());
      world.addConstraint(j.get(), true);
      joints.push_back(std::move(j));
    }
  }
  // Runs the game `frames` frames and keeps, per frame, where its kinematic bodies went.
  void Record(Stress& s, int frames) {
    auto& w = s.game.world().runtime().GetSystem<engine::PhysicsWorld>()->impl();
    std::unordered_map<const btCollisionObject*, btTransform> last;
    for (auto& b : w.bodies) last[b->object.get()] = b->object->getWorldTransform();
    for (int f = 0; f < frames; ++f) {
      s.game.Step(1);
      std::vector<std::pair<size_t, btTransform>> step;
      for (auto& b : w.bodies) {
        const btCollisionObject* o = b->object.get();
        if (!o->isKinematicObject()) continue;
        auto it = copyOf.find(o);
        if (it == copyOf.end() || !shapeOf.count(o) || shapeOf[o] != o->getCollisionShape()) continue;
        const btTransform& t = o->getWorldTransform();
        auto seen = last.find(o);
        if (seen != last.end() && seen->second == t) continue;
        last[o] = t;
        step.emplace_back(it->second, t);
      }
      moves.push_back(std::move(step));
    }
  }
  void Step(size_t i) {
    for (auto& [index, t] : moves[i % moves.size()]) {
      btCollisionObject& o = *objects[index];
      o.setWorldTransform(t);
      if (o.getActivationState() == ISLAND_SLEEPING) o.forceActivationState(ACTIVE_TAG);
      world.updateSingleAabb(&o);
    }
    world.stepSimulation(0.02f, 0, 0.02f);
  }
  ~BareStress() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};
}  // namespace

static void BM_StressPhysicsStepBare(benchmark::State& state) {
  Stress s;
  BareStress bare(s);
  bare.Record(s, 200);
  size_t i = 0;
  for (auto _ : state) bare.Step(i++);
  state.counters["bodies"] = static_cast<double>(bare.objects.size());
  state.counters["pairs"] = bare.world.getPairCache()->getNumOverlappingPairs();
}
BENCHMARK(BM_StressPhysicsStepBare)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3);

static void BM_StressPhysicsStepAlone(benchmark::State& state) {
  Stress s;
  auto* physics = s.game.world().runtime().GetSystem<engine::PhysicsWorld>();
  for (auto _ : state) physics->OnFixedStep(0.02f);
}
BENCHMARK(BM_StressPhysicsStepAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first stage as played: 400 frames of the bot's battle (it lasts about 700) against
// the physics step alone over the same bodies, each from a fresh world.
constexpr int kVillageFrames = 400;
static void BM_VillageGameFrame(benchmark::State& state) {
  Stress s(true, "SC Village", 60);
  for (auto _ : state) s.game.Step(1);
  state.counters["objects"] = static_cast<double>(s.game.world().runtime().ObjectCount());
}
BENCHMARK(BM_VillageGameFrame)->Unit(benchmark::kMicrosecond)->Iterations(kVillageFrames)->Repetitions(3);

static void BM_VillagePhysicsStepAlone(benchmark::State& state) {
  Stress s(true, "SC Village", 60);
  auto* physics = s.game.world().runtime().GetSystem<engine::PhysicsWorld>();
  for (auto _ : state) physics->OnFixedStep(0.02f);
}
BENCHMARK(BM_VillagePhysicsStepAlone)->Unit(benchmark::kMicrosecond)->Iterations(kVillageFrames)->Repetitions(3);
