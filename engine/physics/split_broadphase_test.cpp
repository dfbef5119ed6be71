#include "engine/physics/split_broadphase.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/physics/body.h"

namespace engine::physics_detail {
namespace {

// Objects of every kind the world makes, moved at random in Bullet's own collision world
// over the split broadphase, checked step by step against a search of every pair and box.
class SplitBroadphaseTest : public ::testing::Test {
 protected:
  enum class Kind {
    Dynamic,
    ListeningDynamic,
    Shot,  // of a layer that does not collide with itself
    Static,
    Kinematic,
    Trigger,
    KinematicTrigger,
    ListeningTrigger,
    Hollow
  };
  struct Thing {
    Kind kind;
    std::unique_ptr<btCollisionObject> object;
    Body body;  // what the pair filter reads
    bool moved = false;
  };

  PairFilter filter;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  SplitBroadphase broadphase{&PairFilter::TreeFor};
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<Thing>> things;
  std::vector<const Thing*> movedThisStep;  // in the order of their last move, or made
  std::mt19937 rng{7};

  void SetUp() override { world.getPairCache()->setOverlapFilterCallback(&filter); }
  void TearDown() override {
    for (auto& t : things) world.removeCollisionObject(t->object.get());
  }

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  btVector3 RandomPoint(float extent) {
    return {Uniform(-extent, extent), Uniform(-extent / 4, extent / 4), Uniform(-extent, extent)};
  }

  Thing& Add(Kind kind, const btVector3& at) {
    auto t = std::make_unique<Thing>();
    t->kind = kind;
    const bool dynamic = kind == Kind::Dynamic || kind == Kind::ListeningDynamic || kind == Kind::Shot;
    if (dynamic) {
      btVector3 inertia;
      box.calculateLocalInertia(1, inertia);
      t->object = std::make_unique<btRigidBody>(1.f, nullptr, &box, inertia);
    } else {
      t->object = std::make_unique<btCollisionObject>();
      t->object->setCollisionShape(&box);
    }
    btCollisionObject& o = *t->object;
    int flags = 0;
    if (kind == Kind::Static || kind == Kind::Trigger) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (kind == Kind::Kinematic || kind == Kind::KinematicTrigger || kind == Kind::ListeningTrigger ||
        kind == Kind::Hollow)
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!dynamic && kind != Kind::Static && kind != Kind::Kinematic) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o.setUserPointer(&t->body);
    t->body.listens = kind == Kind::ListeningTrigger || kind == Kind::ListeningDynamic;
    // Layer 0 takes layers 0 and 1; layer 1 (shots) takes layer 0 only.
    const int group = kind == Kind::Hollow ? 0 : kind == Kind::Shot ? 2 : 1;
    const int mask = kind == Kind::Hollow ? 0 : kind == Kind::Shot ? 1 : 3;
    world.addCollisionObject(&o, group, mask);
    things.push_back(std::move(t));
    movedThisStep.push_back(things.back().get());
    return *things.back();
  }
  void RemoveLast() {
    world.removeCollisionObject(things.back()->object.get());
    std::erase(movedThisStep, things.back().get());
    things.pop_back();
  }

  int movesInsideNode = 0;
  void Move(Thing& t, const btVector3& to) {
    t.object->getWorldTransform().setOrigin(to);
    const auto* p = static_cast<const btDbvtProxy*>(t.object->getBroadphaseHandle());
    const btDbvtNode* node = p->leaf;
    const btDbvtVolume was = node->volume;
    world.updateSingleAabb(t.object.get());
    if (p->leaf == node && !NotEqual(was, node->volume)) ++movesInsideNode;
    t.moved = true;
    std::erase(movedThisStep, &t);
    movedThisStep.push_back(&t);
  }

  // Between two pair updates, each tree keeps what moved (or was made) in a list, newest
  // first, that decides what goes to its fixed set together: the same list whether a move
  // left its node or stayed inside it. Every proxy keeps the box it was given, inside its
  // node's box.
  void ExpectMovesNotedAsBulletDoes(int step) {
    std::map<int, std::vector<const btDbvtProxy*>> newestFirst;
    for (auto it = movedThisStep.rbegin(); it != movedThisStep.rend(); ++it) {
      const auto* p = static_cast<const btDbvtProxy*>((*it)->object->getBroadphaseHandle());
      newestFirst[SplitBroadphase::TreeOf(p)].push_back(p);
    }
    for (const auto& [tree, list] : newestFirst) {
      ASSERT_EQ(list.front()->links[0], nullptr) << "step " << step << ", tree " << tree;
      for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(list[i]->stage, list.front()->stage) << "step " << step << ", tree " << tree;
        ASSERT_NE(list[i]->stage, btDbvtBroadphase::STAGECOUNT);
        ASSERT_EQ(list[i]->links[1], i + 1 < list.size() ? list[i + 1] : nullptr)
            << "step " << step << ", tree " << tree << ", place " << i;
      }
    }
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    for (auto& t : things) {
      const auto* p = static_cast<const btDbvtProxy*>(t->object->getBroadphaseHandle());
      ASSERT_TRUE(p->leaf->volume.Contain(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax))) << "step " << step;
      // A moved one's box is its shape's with the contact margin (a body's is swept).
      if (!t->moved || t->object->getInternalType() == btCollisionObject::CO_RIGID_BODY) continue;
      btVector3 lo, hi;
      box.getAabb(t->object->getWorldTransform(), lo, hi);
      ASSERT_TRUE(SameBox(p->m_aabbMin, p->m_aabbMax, lo - threshold, hi + threshold)) << "step " << step;
    }
  }
  static bool SameBox(const btVector3& lo, const btVector3& hi, const btVector3& wantLo, const btVector3& wantHi) {
    for (int k = 0; k < 3; ++k)
      if (lo[k] != wantLo[k] || hi[k] != wantHi[k]) return false;
    return true;
  }

  // Every pair of overlapping boxes that the filter keeps is in the cache, and nothing else
  // that the filter refuses.
  void ExpectPairsAsTheFilterWants(int step) {
    btOverlappingPairCache& cache = *world.getPairCache();
    for (size_t i = 0; i < things.size(); ++i)
      for (size_t j = i + 1; j < things.size(); ++j) {
        btBroadphaseProxy* a = things[i]->object->getBroadphaseHandle();
        btBroadphaseProxy* b = things[j]->object->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) continue;
        if (!filter.needBroadphaseCollision(a, b)) continue;
        ASSERT_NE(cache.findPair(a, b), nullptr) << "step " << step << ": kinds " << static_cast<int>(things[i]->kind)
                                                 << " and " << static_cast<int>(things[j]->kind);
      }
    btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
      ASSERT_TRUE(filter.needBroadphaseCollision(pairs[i].m_pProxy0, pairs[i].m_pProxy1)) << "step " << step;
  }

  struct Found final : btBroadphaseRayCallback {  // a box test's callback too
    std::set<const btBroadphaseProxy*> proxies;
    bool process(const btBroadphaseProxy* p) override {
      proxies.insert(p);
      return true;
    }
  };
  static bool IsSensor(const Thing& t) {
    return t.kind == Kind::Trigger || t.kind == Kind::KinematicTrigger || t.kind == Kind::Hollow;
  }

  // Box and ray tests find everything their box or ray meets: sensors only when allowed, and
  // shots only for a sweep whose mask takes their layer.
  void ExpectTestsFindWhatTheyMeet(bool solidOnly, uint32_t mask = ~0u) {
    SolidOnly only(&broadphase, solidOnly, mask);
    for (int q = 0; q < 8; ++q) {
      const btVector3 centre = RandomPoint(20), half(Uniform(0.5f, 6), Uniform(0.5f, 6), Uniform(0.5f, 6));
      Found inBox;
      broadphase.aabbTest(centre - half, centre + half, inBox);
      const btVector3 from = RandomPoint(25), to = RandomPoint(25);
      Found onRay;
      btVector3 dir = (to - from).normalized();
      for (int k = 0; k < 3; ++k) {
        onRay.m_rayDirectionInverse[k] = dir[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
        onRay.m_signs[k] = onRay.m_rayDirectionInverse[k] < 0;
      }
      onRay.m_lambda_max = dir.dot(to - from);
      broadphase.rayTest(from, to, onRay);
      for (auto& t : things) {
        const btBroadphaseProxy* p = t->object->getBroadphaseHandle();
        if (solidOnly && IsSensor(*t)) {
          EXPECT_FALSE(inBox.proxies.count(p) || onRay.proxies.count(p)) << "a sensor in a solid-only test";
          continue;
        }
        if (solidOnly && t->kind == Kind::Shot && !(mask & 2)) {
          EXPECT_FALSE(onRay.proxies.count(p)) << "a shot in a sweep that cannot hit it";
          continue;
        }
        if (TestAabbAgainstAabb2(centre - half, centre + half, p->m_aabbMin, p->m_aabbMax)) {
          EXPECT_TRUE(inBox.proxies.count(p)) << "kind " << static_cast<int>(t->kind) << " missed by a box";
        }
        btScalar param = 1;
        btVector3 normal;
        if (btRayAabb(from, to, p->m_aabbMin, p->m_aabbMax, param, normal)) {
          EXPECT_TRUE(onRay.proxies.count(p)) << "kind " << static_cast<int>(t->kind) << " missed by a ray";
        }
      }
    }
  }
};

TEST_F(SplitBroadphaseTest, PairsAndTestsMatchASearchOfEverythingAsThingsMove) {
  const Kind kinds[] = {Kind::Dynamic,          Kind::ListeningDynamic, Kind::Shot,
                        Kind::Static,           Kind::Kinematic,        Kind::Trigger,
                        Kind::KinematicTrigger, Kind::ListeningTrigger, Kind::Hollow};
  for (int i = 0; i < 180; ++i) Add(kinds[i % 9], RandomPoint(12));
  EXPECT_EQ(broadphase.Count(SplitBroadphase::kListening), 40);
  EXPECT_EQ(broadphase.Count(SplitBroadphase::kMoving), 20);
  EXPECT_EQ(broadphase.Count(SplitBroadphase::kShots + 1), 20);
  EXPECT_EQ(broadphase.Count(SplitBroadphase::kStill), 40);
  EXPECT_EQ(broadphase.Count(SplitBroadphase::kSensor), 60);
  for (int step = 0; step < 80; ++step) {
    for (auto& t : things) {
      float roll = Uniform(0, 1);
      // Half of the things rest for a while (Bullet moves them to its tree of fixed
      // ones), some jump far, the rest walk.
      if (step % 20 < 10 && &t - &things[0] < 90) continue;
      btVector3 at = t->object->getWorldTransform().getOrigin();
      if (roll < 0.05f) {
        Move(*t, RandomPoint(12));
      } else if (roll < 0.55f) {
        Move(*t, at + btVector3(Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f)));
      } else if (roll < 0.8f) {  // sways inside the margin its node keeps, as a bone does
        Move(*t, at + btVector3(Uniform(-0.01f, 0.01f), Uniform(-0.01f, 0.01f), Uniform(-0.01f, 0.01f)));
      }
    }
    if (step == 40) {  // some leave and come back, in other trees' id ranges
      for (int i = 0; i < 18; ++i) RemoveLast();
      for (int i = 0; i < 18; ++i) Add(kinds[i % 9], RandomPoint(12));
    }
    ExpectMovesNotedAsBulletDoes(step);
    if (HasFatalFailure()) return;
    broadphase.calculateOverlappingPairs(&dispatcher);
    movedThisStep.clear();
    ExpectPairsAsTheFilterWants(step);
    if (HasFatalFailure()) return;
    if (step % 10 == 0) {
      ExpectTestsFindWhatTheyMeet(false);
      ExpectTestsFindWhatTheyMeet(true);
      ExpectTestsFindWhatTheyMeet(true, 1);  // a shot's own sweep
    }
  }
  EXPECT_GT(world.getPairCache()->getNumOverlappingPairs(), 20) << "the test needs pairs to check";
  EXPECT_GT(movesInsideNode, 500) << "the test needs moves that stay inside their node";
}

}  // namespace
// The contact step's pair table against a map, over rounds of many more pairs than it
// starts with (it grows, and a cleared round forgets everything before it).
TEST(PairTableTest, FindsWhatARoundInsertedAndNothingElse) {
  PairTable table;
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint64_t> id(1, 600);
  for (int round = 0; round < 40; ++round) {
    table.Clear();
    std::map<PairKey, int> expected;
    const int n = round % 4 == 0 ? 1500 : 60;
    for (int i = 0; i < n; ++i) {
      PairKey k{id(rng), id(rng)};
      int& v = table.Insert(k, i);
      auto it = expected.emplace(k, i).first;
      ASSERT_EQ(v, it->second) << "an inserted pair keeps its first value";
      if (i % 3 == 0) v = it->second = -i;  // and the value can be changed in place
    }
    for (int i = 0; i < 2000; ++i) {
      PairKey k{id(rng), id(rng)};
      const int* got = table.Find(k);
      auto it = expected.find(k);
      ASSERT_EQ(got != nullptr, it != expected.end()) << "round " << round;
      if (got) {
        ASSERT_EQ(*got, it->second);
      }
    }
  }
}

}  // namespace engine::physics_detail
