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

// Simulated bodies at the end, awake and asleep: wrecks and the killed should be at rest
// between blasts (shots in flight are always awake).
static void CountSimulated(Stress& s, benchmark::State& state) {
  int awake = 0, asleep = 0;
  for (auto& b : s.game.world().runtime().GetSystem<engine::PhysicsWorld>()->impl().bodies) {
    if (!b->rigid || b->rigid->isStaticOrKinematicObject()) continue;
    (b->rigid->isActive() ? awake : asleep)++;
  }
  state.counters["awake"] = awake;
  state.counters["asleep"] = asleep;
}

// Frames measured of the stress battle, from the same start in every benchmark that
// compares against it, so that each measures the same part of the battle.
constexpr int kStressFrames = 240;

static void BM_StressGameFrame(benchmark::State& state) {
  Stress s;  // one world per benchmark: others in this program must not see it
  for (auto _ : state) s.game.Step(1);
  state.counters["objects"] = static_cast<double>(s.game.world().runtime().ObjectCount());
  // Against the bare reference's pairs: ours keeps those that someone hears or that push.
  state.counters["pairs"] =
      static_cast<double>(s.game.world().runtime().GetSystem<engine::PhysicsWorld>()->PairCount());
  CountSimulated(s, state);
}
BENCHMARK(BM_StressGameFrame)->Unit(benchmark::kMillisecond)->Iterations(kStressFrames)->Repetitions(3);

// The same battle with the fire control simply held, without the bot's target search.
static void BM_StressGameFrameHeldFire(benchmark::State& state) {
  Stress s(false);
  for (auto _ : state) {
    if (auto* gm = patroller::GameManager::instance.Get(); gm && !gm->IsFiring()) gm->SetIsFiring(true);
    s.game.Step(1);
  }
}
BENCHMARK(BM_StressGameFrameHeldFire)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: bare Bullet stepping copies of the same bodies through the same frames,
// with the least filter a bare user would write (pairs need a simulated side). Just before
// each of the game's steps (Bullet's pre-tick callback) everything is recorded: bodies
// that came or went (copied then: shapes, masses, flags, filters, frictions), ragdoll
// joints that came or went, where kinematic and static bodies went, and the pose,
// velocity and sleep of every simulated body. The replay makes the same changes and
// steps: bodies and joints added and removed and kinematic moves (with setWorldTransform
// and updateSingleAabb) count, as a bare user pays them too; setting the simulated bodies'
// state does not, since it only keeps the copy on the game's path (impacts, explosions).
// Time per frame, as the game's: a frame holds 0 or 1 steps of 1/50 s.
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
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;

  struct Copy {
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* rigid = nullptr;
    int group = 0, mask = 0;
    bool in = false;  // in the replay's world now
  };
  std::vector<Copy> copies;
  std::vector<std::unique_ptr<btConeTwistConstraint>> joints;
  struct State {
    size_t copy;
    btTransform pose;
    btVector3 linear, angular;
    int activation;
  };
  struct Step {
    std::vector<size_t> added, removed, jointsAdded, jointsRemoved;
    std::vector<std::pair<size_t, btTransform>> moves;
    std::vector<State> states;
  };
  std::vector<Step> steps;
  std::vector<std::vector<size_t>> stepsOfFrame;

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
        struct Triangles final : btTriangleCallback {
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

  size_t CopyOf(const btCollisionObject& from) {
    Copy c;
    const btBroadphaseProxy* proxy = from.getBroadphaseHandle();
    c.group = proxy->m_collisionFilterGroup;
    c.mask = proxy->m_collisionFilterMask;
    if (const btRigidBody* r = btRigidBody::upcast(&from)) {
      const btVector3& ii = r->getInvInertiaDiagLocal();
      btScalar mass = r->getInvMass() > 0 ? 1 / r->getInvMass() : 0;
      btVector3 inertia(ii.x() > 0 ? 1 / ii.x() : 0, ii.y() > 0 ? 1 / ii.y() : 0, ii.z() > 0 ? 1 / ii.z() : 0);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, Clone(from.getCollisionShape()), inertia);
      info.m_startWorldTransform = from.getWorldTransform();
      info.m_linearDamping = r->getLinearDamping();
      info.m_angularDamping = r->getAngularDamping();
      auto copy = std::make_unique<btRigidBody>(info);
      copy->setFlags(r->getFlags());
      copy->setLinearFactor(r->getLinearFactor());
      copy->setAngularFactor(r->getAngularFactor());
      copy->setCcdMotionThreshold(r->getCcdMotionThreshold());
      copy->setCcdSweptSphereRadius(r->getCcdSweptSphereRadius());
      copy->setGravity(r->getGravity());
      c.rigid = copy.get();
      c.object = std::move(copy);
    } else {
      c.object = std::make_unique<btCollisionObject>();
      c.object->setCollisionShape(Clone(from.getCollisionShape()));
      c.object->setWorldTransform(from.getWorldTransform());
    }
    c.object->setFriction(from.getFriction());
    c.object->setRollingFriction(from.getRollingFriction());
    c.object->setSpinningFriction(from.getSpinningFriction());
    c.object->setCollisionFlags(from.getCollisionFlags());
    // As a bare user keeps them: what the solver moves as the game has it, kinematic
    // bodies awake while they move (Bullet parks them), static objects and triggers asleep
    // (they are moved by hand, bounds and all).
    int activation = from.getActivationState();
    if (from.isStaticOrKinematicObject())
      activation = c.rigid && from.isKinematicObject() && activation != ISLAND_SLEEPING ? ACTIVE_TAG : ISLAND_SLEEPING;
    c.object->forceActivationState(activation);
    copies.push_back(std::move(c));
    return copies.size() - 1;
  }

  // Recording, per game step: the game's bodies by broadphase proxy (a body re-added, as
  // when it turns dynamic, is a new one), its joints by address.
  std::unordered_map<int, size_t> copyOfProxy;
  std::unordered_map<const btTypedConstraint*, size_t> jointOf;
  std::unordered_map<size_t, btTransform> lastPose;
  btDiscreteDynamicsWorld* game = nullptr;

  static void PreTick(btDynamicsWorld* w, btScalar) { static_cast<BareStress*>(w->getWorldUserInfo())->Snap(); }
  void Snap() {
    Step step;
    std::unordered_map<int, size_t> seen;
    const btCollisionObjectArray& objects = game->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject& o = *objects[i];
      int id = o.getBroadphaseHandle()->m_uniqueId;
      auto it = copyOfProxy.find(id);
      size_t c = it != copyOfProxy.end() ? it->second : CopyOf(o);
      if (it == copyOfProxy.end()) step.added.push_back(c);
      seen[id] = c;
      btTransform pose = o.getWorldTransform();
      // A bone whose moves our layer holds back is still moved by the game, and a bare
      // user moves it: record where the game put it.
      if (const engine::physics_detail::Body* b = engine::physics_detail::BodyOf(&o); b && b->stale) {
        const engine::Transform& t = *b->follow;
        pose = engine::physics_detail::BodyPose(
            *b, btTransform(engine::physics_detail::ToBt(t.rotation()), engine::physics_detail::ToBt(t.position())));
      }
      if (!o.isStaticOrKinematicObject()) {
        const btRigidBody* r = btRigidBody::upcast(&o);
        step.states.push_back({c, pose, r->getLinearVelocity(), r->getAngularVelocity(), o.getActivationState()});
        continue;
      }
      auto last = lastPose.find(c);
      if (last != lastPose.end() && last->second == pose) continue;
      if (last != lastPose.end()) step.moves.emplace_back(c, pose);
      lastPose[c] = pose;
    }
    for (auto& [id, c] : copyOfProxy)
      if (!seen.count(id)) step.removed.push_back(c);
    copyOfProxy = std::move(seen);

    std::unordered_map<const btTypedConstraint*, size_t> joined;
    for (int i = 0; i < game->getNumConstraints(); ++i) {
      auto* j = dynamic_cast<const btConeTwistConstraint*>(game->getConstraint(i));
      if (!j) continue;
      auto it = jointOf.find(j);
      if (it != jointOf.end()) {
        joined[j] = it->second;
        continue;
      }
      auto a = copyOfProxy.find(j->getRigidBodyA().getBroadphaseHandle()->m_uniqueId);
      auto b = copyOfProxy.find(j->getRigidBodyB().getBroadphaseHandle()->m_uniqueId);
      if (a == copyOfProxy.end() || b == copyOfProxy.end()) continue;
      auto copy = std::make_unique<btConeTwistConstraint>(*copies[a->second].rigid, *copies[b->second].rigid,
                                                          j->getAFrame(), j->getBFrame());
      copy->setLimit(j->getSwingSpan1(), j->getSwingSpan2(), j->getTwistSpan());
      joints.push_back(std::move(copy));
      joined[j] = joints.size() - 1;
      step.jointsAdded.push_back(joints.size() - 1);
    }
    for (auto& [j, c] : jointOf)
      if (!joined.count(j)) step.jointsRemoved.push_back(c);
    jointOf = std::move(joined);
    steps.push_back(std::move(step));
  }

  // Runs the game `frames` frames and records each of its steps.
  BareStress(Stress& s, int frames) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    game = s.game.world().runtime().GetSystem<engine::PhysicsWorld>()->impl().world.get();
    // Solver settings are a line of a bare user's code too (the early exit): the same as ours.
    world.getSolverInfo() = game->getSolverInfo();
    game->setInternalTickCallback(&BareStress::PreTick, this, true);
    Snap();  // the world as it stands: every body there is added before the first step
    steps.front().moves.clear();
    stepsOfFrame.push_back({});  // the set-up, replayed outside the measurement
    for (int f = 0; f < frames; ++f) {
      size_t before = steps.size();
      s.game.Step(1);
      std::vector<size_t> mine;
      for (size_t i = before; i < steps.size(); ++i) mine.push_back(i);
      stepsOfFrame.push_back(std::move(mine));
    }
    game->setInternalTickCallback(nullptr);
    Changes(steps.front());
    SetStates(steps.front());
  }

  void Changes(const Step& st) {
    for (size_t j : st.jointsRemoved) world.removeConstraint(joints[j].get());
    for (size_t c : st.removed) {
      Copy& k = copies[c];
      if (k.rigid) world.removeRigidBody(k.rigid);
      else world.removeCollisionObject(k.object.get());
      k.in = false;
    }
    for (size_t c : st.added) {
      Copy& k = copies[c];
      if (k.rigid) world.addRigidBody(k.rigid, k.group, k.mask);
      else world.addCollisionObject(k.object.get(), k.group, k.mask);
      k.in = true;
    }
    for (size_t j : st.jointsAdded) world.addConstraint(joints[j].get(), true);
    for (auto& [c, pose] : st.moves) {
      btCollisionObject& o = *copies[c].object;
      o.setWorldTransform(pose);
      if (copies[c].rigid && o.getActivationState() == ISLAND_SLEEPING) o.forceActivationState(ACTIVE_TAG);
      world.updateSingleAabb(&o);
    }
  }
  void SetStates(const Step& st) {
    for (const State& x : st.states) {
      btRigidBody& r = *copies[x.copy].rigid;
      r.setWorldTransform(x.pose);
      r.setInterpolationWorldTransform(x.pose);
      r.setLinearVelocity(x.linear);
      r.setAngularVelocity(x.angular);
      r.setInterpolationLinearVelocity(x.linear);
      r.setInterpolationAngularVelocity(x.angular);
      r.forceActivationState(x.activation);
    }
  }
  // One game frame's steps; the state setting is left out of the measurement.
  void Frame(benchmark::State& state, size_t f) {
    for (size_t i : stepsOfFrame[f]) {
      Changes(steps[i]);
      state.PauseTiming();
      SetStates(steps[i]);
      state.ResumeTiming();
      world.stepSimulation(1.f / 50, 0, 1.f / 50);
    }
  }
  ~BareStress() {
    for (int i = world.getNumConstraints(); i-- > 0;) world.removeConstraint(world.getConstraint(i));
    for (Copy& c : copies)
      if (c.in) {
        if (c.rigid) world.removeRigidBody(c.rigid);
        else world.removeCollisionObject(c.object.get());
      }
  }
};
}  // namespace

static void BM_StressPhysicsStepBare(benchmark::State& state) {
  Stress s;
  BareStress bare(s, kStressFrames);
  size_t f = 1;
  for (auto _ : state) bare.Frame(state, f++);
  state.counters["copies"] = static_cast<double>(bare.copies.size());
  state.counters["pairs"] = bare.world.getPairCache()->getNumOverlappingPairs();
  state.counters["steps"] = static_cast<double>(bare.steps.size() - 1);
}
BENCHMARK(BM_StressPhysicsStepBare)->Unit(benchmark::kMillisecond)->Iterations(kStressFrames)->Repetitions(3);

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
  CountSimulated(s, state);
}
BENCHMARK(BM_VillageGameFrame)->Unit(benchmark::kMicrosecond)->Iterations(kVillageFrames)->Repetitions(3);

static void BM_VillagePhysicsStepAlone(benchmark::State& state) {
  Stress s(true, "SC Village", 60);
  auto* physics = s.game.world().runtime().GetSystem<engine::PhysicsWorld>();
  for (auto _ : state) physics->OnFixedStep(0.02f);
}
BENCHMARK(BM_VillagePhysicsStepAlone)->Unit(benchmark::kMicrosecond)->Iterations(kVillageFrames)->Repetitions(3);
