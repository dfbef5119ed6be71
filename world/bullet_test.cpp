/*
 * Exercises the shots against small scenes built from real colliders. Some tests call OnHit on a
 * shot directly and look only at the destruction around a chosen point; others step the world so
 * that flight, contact or a sweep has to lead there. Helpers make the targets and an aimed shot
 * without body or collider, which the flight tests add themselves. The world is usually stepped
 * once before a direct hit, so that targets have started and are known to physics. Results are
 * read from hit points, the layers of broken pieces, spawned effects and recorded sounds.
 */
#include "world/bullet.h"

#include <gtest/gtest.h>

#include "audio/audio_data.h"
#include "engine/core/time.h"
#include "engine/physics/collision.h"
#include "fx/fx_utils.h"
#include "world/building.h"
#include "world/enemy.h"
#include "world/enemy_bullet.h"
#include "world/enemy_target.h"
#include "testing/world_fixture.h"

namespace patroller::testing {
namespace {

using engine::GameObject;
using engine::Ref;

// Counts the contacts that reached its object.
struct ContactCounter : engine::Component {
  int contacts = 0;
  void OnCollisionEnter(const engine::Collision&) override { ++contacts; }
};

class BulletTest : public WorldFixture {
 protected:
  // The Enemy component sits on the root while its collider is a child box on the "Enemy" layer,
  // so a kill has to find its way from the collider up to the soldier. The box is centred 1 m
  // above `pos` and spans heights 0.1 to 1.9 m.
  Enemy* Soldier(const std::string& name, const Vec3& pos) {
    GameObject* root = Object(name, pos);
    auto* enemy = root->AddComponent<Enemy>();
    auto* body = Box("Body", pos + Vec3(0, 1, 0), {0.6f, 1.8f, 0.6f}, "Enemy", &root->transform());
    (void)body;
    return enemy;
  }
  EnemyTarget* Vehicle(const std::string& name, const Vec3& pos, float hp = 100, const char* layer = "Enemy Vehicle") {
    GameObject* g = Object(name, pos, layer);
    g->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    g->AddComponent<engine::BoxCollider>()->size = Vec3(2);
    // maxHp is set before the world is next stepped; after that step the tests expect HP() to
    // equal it.
    auto* t = g->AddComponent<EnemyTarget>();
    t->maxHp = hp;
    return t;
  }
  // A building of one kinematic piece at `pos`.
  std::pair<Building*, GameObject*> House(const Vec3& pos) {
    GameObject* house = Object("House", pos);
    auto* b = house->AddComponent<Building>();
    GameObject* piece = &Box("Piece", pos, Vec3(1), "Building", &house->transform())->gameObject();
    // The piece starts kinematic, so it hangs in place until a hit releases it; the break test
    // reads that flag to tell a loose piece from a standing one.
    piece->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    return {b, piece};
  }
  // `aimAt` must differ from `pos`, because the difference gives the forward direction. Speed
  // stays 0 unless the test sets it, so a shot that is only hit by hand does not fly off.
  template <class B = Bullet>
  B* Shot(const Vec3& pos, const Vec3& aimAt, int damage = 10, float killRadius = 3, float breakRadius = 3) {
    GameObject* g = Object("Shot", pos, "Bullet");
    g->transform().SetRotation(engine::math::LookRotation(aimAt - pos));
    auto* b = g->AddComponent<B>();
    b->damage = damage;
    b->killRadius = killRadius;
    b->breakRadius = breakRadius;
    return b;
  }
};

TEST_F(BulletTest, KillSphereKillsEverySoldierInsideAndCountsEach) {
  // Battle supplies the GameManager whose kill count is checked at the end.
  GameManager* gm = Battle({0, 40, -60});
  Enemy* near1 = Soldier("Enemy 1", {1, 0, 0});
  Enemy* near2 = Soldier("Enemy 2", {-1.5f, 0, 1});
  Enemy* near3 = Soldier("Enemy 3", {0, 0, -2});
  Enemy* far = Soldier("Enemy 4", {8, 0, 0});
  w.Step(1);
  Bullet* b = Shot({0, 10, 0}, {0, 0, 0}, 0, 3);
  // With the hit at the origin and a radius of 3 m, the farthest of the three near soldiers stands
  // 2 m away, while the nearest face of the fourth one's box is 7.7 m away.
  b->OnHit({0, 0.5f, 0});

  EXPECT_TRUE(near1->IsDead());
  EXPECT_TRUE(near2->IsDead());
  EXPECT_TRUE(near3->IsDead());
  EXPECT_FALSE(far->IsDead()) << "outside the kill sphere";
  EXPECT_EQ(gm->EnemyKillCount(), 3) << "a zero-damage shot kills all the same";
  EXPECT_TRUE(b->IsDestroyed());
}

TEST_F(BulletTest, OnlyTheFirstVehicleColliderReportedIsDamaged) {
  EnemyTarget* first = Vehicle("Truck A", {1.5f, 1, 0});
  EnemyTarget* second = Vehicle("Truck B", {-1.5f, 1, 0});
  w.Step(1);
  ASSERT_EQ(first->HP(), 100);
  // The boxes span x 0.5 to 2.5 and -2.5 to -0.5, so both reach into the 3 m sphere at equal
  // distance. Only the order in which they are reported can decide which one drops from 100 to 75.
  Shot({0, 10, 0}, {0, 0, 0}, 25, 3)->OnHit({0, 1, 0});
  EXPECT_FLOAT_EQ(first->HP(), 75);
  EXPECT_FLOAT_EQ(second->HP(), 100);
}

TEST_F(BulletTest, AVehicleColliderWithoutATargetTakesTheHitForNothing) {
  // Made first, so it is reported first; the real target behind it is left alone.
  GameObject* wreck = Object("Wreck", {1.5f, 1, 0}, "Enemy Vehicle");
  wreck->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  wreck->AddComponent<engine::BoxCollider>()->size = Vec3(2);
  EnemyTarget* truck = Vehicle("Truck", {-1.5f, 1, 0});
  w.Step(1);
  // Both boxes lie in the sphere, so full hit points on the truck show that the search stops at
  // the first collider, and does not go on to the first one that has a target.
  Shot({0, 10, 0}, {0, 0, 0}, 25, 3)->OnHit({0, 1, 0});
  EXPECT_FLOAT_EQ(truck->HP(), 100);
}

TEST_F(BulletTest, MissilesOnTheirLayerAreDamagedLikeVehicles) {
  EnemyTarget* missile = Vehicle("Missile", {0, 5, 0}, 20, "Missle Enemy");
  w.Step(1);
  // The 2 m sphere is centred on the missile itself, so only the layer decides whether it is
  // found: 20 - 5 = 15.
  Shot({0, 10, 0}, {0, 0, 0}, 5, 2)->OnHit({0, 5, 0});
  EXPECT_FLOAT_EQ(missile->HP(), 15);
}

struct BreakCase {
  float chance;
  bool breaks;
};
class BulletBreakTest : public BulletTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BulletBreakTest, PiecesBreakLooseByChanceWhileKillsAndDamageAlwaysHappen) {
  const BreakCase c = GetParam();
  Battle({0, 40, -60});
  auto [house, piece] = House({0, 0.5f, 0});
  Enemy* soldier = Soldier("Enemy", {2, 0, 0});
  EnemyTarget* truck = Vehicle("Truck", {-2.5f, 1, 0});
  w.Step(1);
  // The kill radius is 4 m and the break radius 2 m. The different values let the hole's radius,
  // checked below as 2, show which of them was used.
  Bullet* b = Shot({0, 10, -5}, {0, 0, 0}, 10, 4, 2);
  b->breakChance = c.chance;
  // The shot is at (0, 10, -5), about 10 m from the hit point (0, 1, 0), so the two possible
  // centres of the hole cannot be mistaken for each other.
  const Vec3 shotPos = b->transform().position();
  b->OnHit({0, 1, 0});

  EXPECT_TRUE(soldier->IsDead());
  EXPECT_FLOAT_EQ(truck->HP(), 90);
  auto* rb = piece->GetComponent<engine::Rigidbody>();
  if (c.breaks) {
    EXPECT_FALSE(rb->IsKinematic());
    EXPECT_EQ(piece->layer(), Layer("Debris"));
    EXPECT_EQ(piece->parent(), debris);
    EXPECT_NEAR(piece->transform().position().y, 0.5f, 1e-5f) << "keeps its world position";
    // Asserted, not just expected, because the position and radius below mean nothing unless
    // exactly one hole was made.
    ASSERT_EQ(house->hideCount, 1);
    EXPECT_EQ(house->lastHidePos, shotPos) << "the hole is centred on the shot, not the hit";
    EXPECT_FLOAT_EQ(house->lastHideRadius, 2);
  } else {
    EXPECT_TRUE(rb->IsKinematic());
    EXPECT_EQ(piece->layer(), Layer("Building"));
    EXPECT_EQ(house->hideCount, 0) << "no hole either";
  }
}
// Only chances with a certain outcome are used, so no case depends on a random draw.
INSTANTIATE_TEST_SUITE_P(Chances, BulletBreakTest,
                         ::testing::Values(BreakCase{0, false}, BreakCase{-1, false}, BreakCase{1, true}));

TEST_F(BulletTest, FliesForwardAtItsSpeedAndEndsOnItsFirstContact) {
  Ground();
  EnemyTarget* truck = Vehicle("Truck", {0, 1, 20});
  Bullet* b = Shot({0, 1, 0}, {0, 1, 20}, 30, 2);
  b->speed = 100;
  b->hitPrefab = CountingPrefab("Hit");
  AudioData* fireSound = b->audioFire = Sound();
  AudioData* hitSound = b->audioHit = Sound();
  auto* rb = b->gameObject().AddComponent<engine::Rigidbody>();
  rb->SetUseGravity(false);
  b->gameObject().AddComponent<engine::SphereCollider>()->radius = 0.2f;
  // The Ref turns false once the object is gone, so it can be tested after the shot's removal,
  // when the plain pointers `b` and `rb` must no longer be used.
  Ref<GameObject> shot = &b->gameObject();
  w.Step(1);
  EXPECT_NEAR(rb->velocity().z, 100, 1e-3f);
  EXPECT_EQ(PlayedAt(fireSound), std::vector<Vec3>{Vec3(0, 1, 0)}) << "fired where it starts";
  EXPECT_TRUE(PlayedAt(hitSound).empty());
  // The truck's front face is at z 19, so the 0.2 m sphere touches it with its centre near z 18.8,
  // after about 0.19 s at 100 m/s. Half a second leaves ample room.
  w.StepSeconds(0.5);
  EXPECT_FALSE(shot) << "removed at the hit";
  EXPECT_FLOAT_EQ(truck->HP(), 70);
  EXPECT_EQ(Spawned::count, 1);
  const auto hits = PlayedAt(hitSound);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].z, 20, 3) << "heard where the shot ended, at the truck";
}

TEST_F(BulletTest, TwoContactsInOneStepEndTheShotOnce) {
  // Falling into a gap narrower than itself: it meets both edges in the same step.
  auto* left = Box("Left", {-0.75f, 1, 0}, Vec3(1), "Default")->gameObject().AddComponent<ContactCounter>();
  auto* right = Box("Right", {0.75f, 1, 0}, Vec3(1), "Default")->gameObject().AddComponent<ContactCounter>();
  // The inner faces of the boxes are at x -0.25 and 0.25, a gap of 0.5 m, and the sphere is 0.6 m
  // wide. Falling down the middle, it must meet both edges together. Damage and radii are 0, so
  // only the impact effect and sound are left to count.
  Bullet* b = Shot({0, 3, 0}, {0, -10, 0}, 0, 0, 0);
  b->speed = 20;
  b->hitPrefab = CountingPrefab("Hit");
  AudioData* hitSound = b->audioHit = Sound();
  b->gameObject().AddComponent<engine::Rigidbody>()->SetUseGravity(false);
  b->gameObject().AddComponent<engine::SphereCollider>()->radius = 0.3f;
  Ref<GameObject> shot = &b->gameObject();
  w.StepSeconds(0.3);
  ASSERT_EQ(left->contacts, 1) << "the set-up must make two contacts in one step";
  ASSERT_EQ(right->contacts, 1);
  EXPECT_FALSE(shot);
  EXPECT_EQ(Spawned::count, 1) << "one impact effect";
  EXPECT_EQ(PlayedAt(hitSound).size(), 1u) << "one impact sound";
}

TEST_F(BulletTest, TheTrailIsLeftBehindToFade) {
  Bullet* b = Shot({0, 5, 0}, {0, 0, 0}, 0, 0, 0);
  GameObject* trail = Object("Trail", {0, 5, 0}, "FX", &b->transform());
  auto* fx = trail->AddComponent<FXUtils>();
  fx->autoDestroyDelay = 0.5f;
  b->fx = fx;
  Ref<GameObject> trailRef = trail;
  // The hit must detach the trail from the shot before the shot's removal, or the trail would go
  // with its parent. Its own 0.5 s delay then removes it, within the 0.6 s stepped below.
  b->OnHit({0, 0, 0});
  w.Step(1);
  ASSERT_TRUE(trailRef) << "outlives the shot";
  EXPECT_EQ(trail->parent(), nullptr);
  EXPECT_FALSE(fx->IsPlaying());
  w.StepSeconds(0.6);
  EXPECT_FALSE(trailRef);
}

TEST_F(BulletTest, LaserResolvesInItsStartStepWithoutPhysicsContact) {
  auto [house, piece] = House({0, 1, 28.2f});  // made first, so reported first
  EnemyTarget* truck = Vehicle("Truck", {0, 1, 30});
  w.Step(1);
  // The ray meets front faces at z 27.7 (piece) and 29 (truck). Whichever of them it stops at, the
  // other is 1.3 m further or nearer and thus inside the 3 m radii, so both must be affected.
  auto* laser = Shot<BulletLaser>({0, 1, 0}, {0, 1, 30}, 40, 3, 3);
  laser->hitPrefab = CountingPrefab("Hit");
  Ref<GameObject> shot = &laser->gameObject();
  // Start runs before the frame's updates; no rigid body, no collider.
  w.Step(1);
  EXPECT_FALSE(shot);
  EXPECT_FLOAT_EQ(truck->HP(), 60);
  EXPECT_EQ(Spawned::count, 1);
  EXPECT_EQ(piece->layer(), Layer("Debris")) << "breaks pieces around its hit point";
  ASSERT_EQ(house->hideCount, 1);
  EXPECT_EQ(house->lastHidePos, Vec3(0, 1, 0)) << "the hole is at the muzzle, where the laser object stays";
}

TEST_F(BulletTest, LaserIntoTheSkyRemovesItself) {
  // The scene holds nothing for the ray to meet, so this covers the path on which the laser has no
  // hit point and still has to remove itself.
  auto* laser = Shot<BulletLaser>({0, 1, 0}, {0, 50, 30});
  laser->hitPrefab = CountingPrefab("Hit");
  Ref<GameObject> shot = &laser->gameObject();
  w.Step(2);
  EXPECT_FALSE(shot);
  EXPECT_EQ(Spawned::count, 0) << "no impact where nothing was hit";
}

TEST_F(BulletTest, RailgunPiercesARowOfVehiclesAndEndsOnTheGround) {
  // The ground here is a wall across the slug's path.
  Box("Wall", {0, 1, 60}, {20, 20, 1}, "Ground");
  EnemyTarget* trucks[] = {Vehicle("T1", {0, 1, 15}), Vehicle("T2", {0, 1, 30}), Vehicle("T3", {0, 1, 45})};
  auto* slug = Shot<BulletRailgun>({0, 1, 0}, {0, 1, 60}, 10, 2.5f, 0);
  // The per-frame push doubles this to about 80 m/s, so passes are at least 4 m of flight apart.
  // Crossing a 2 m truck with a 0.3 m sphere takes 2.6 m, which leaves time for one pass per truck
  // and gives 100 - 10 = 90.
  slug->speed = 40;
  slug->destructionInterval = 0.05f;
  slug->hitPrefab = CountingPrefab("Hit");
  slug->hitMedPrefab = CountingPrefab("Hit Med");
  slug->gameObject().AddComponent<engine::Rigidbody>()->SetUseGravity(false);
  slug->gameObject().AddComponent<engine::SphereCollider>()->radius = 0.3f;
  Ref<GameObject> shot = &slug->gameObject();
  // About 32 m of flight at 80 m/s: past the first truck, well short of the wall at 60 m.
  w.StepSeconds(0.4);
  ASSERT_TRUE(shot) << "still flying after the first vehicles";
  w.StepSeconds(1.5);
  EXPECT_FALSE(shot) << "ended at the wall";
  for (EnemyTarget* t : trucks) EXPECT_FLOAT_EQ(t->HP(), 90) << t->name();
  // One medium impact per pass: three vehicles and the ground.
  EXPECT_EQ(Spawned::count, 4 + 1);
}

// The slug as the shipped template makes it: 90 m/s (and as much again from its push),
// a 0.3 m sphere with continuous detection, a pass every 0.1 s.
class RailgunTest : public BulletTest {
 protected:
  BulletRailgun* ShippedSlug(const Vec3& from, const Vec3& aimAt) {
    auto* slug = Shot<BulletRailgun>(from, aimAt, 60, 2.5f, 2.5f);
    slug->speed = 90;
    slug->destructionInterval = 0.1f;
    auto* rb = slug->gameObject().AddComponent<engine::Rigidbody>();
    rb->SetMass(0.1f);
    rb->SetUseGravity(false);
    rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousDynamic);
    slug->gameObject().AddComponent<engine::SphereCollider>()->radius = 0.3f;
    return slug;
  }
};

TEST_F(RailgunTest, ShippedRailgunDamagesEveryTruckOfARowFromAnyDistance) {
  Ground();
  int damaged = 0, shots = 0;
  // Shifting the row changes where along the trucks the frames of flight begin and end, so a truck
  // skipped between two frames would show up at some of these distances.
  for (float start : {0.f, 0.8f, 1.7f, 2.9f, 4.1f, 9.5f, 13.3f}) {
    SCOPED_TRACE(start);
    // Trucks as the template builds them, further apart than one pass interval of flight.
    std::vector<EnemyTarget*> row;
    // At about 180 m/s the 0.1 s interval covers 18 m, less than the 22 m from truck to truck, so
    // a new pass is due at each. Crossing one truck takes some 5 m, too short for a second pass,
    // hence 1000 - 60 = 940.
    for (int i = 0; i < 3; ++i) {
      GameObject* g = Object("Truck", {0, 0, start + 20 + 22 * static_cast<float>(i)}, "Enemy Vehicle");
      g->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
      auto* box = g->AddComponent<engine::BoxCollider>();
      box->size = {2.2f, 2.2f, 4.6f};
      box->center = {0, 1.3f, 0};
      auto* target = g->AddComponent<EnemyTarget>();
      target->maxHp = 1000;
      row.push_back(target);
    }
    w.Step(1);
    // The path sinks from 1.4 m to the ground at start + 110. At the last truck it is still more
    // than 0.5 m high, inside a box that begins at 0.2 m.
    auto* slug = ShippedSlug({0, 1.4f, 0}, {0, 0, start + 110});
    Ref<GameObject> shot = &slug->gameObject();
    w.StepSeconds(1.5);
    ++shots;
    EXPECT_FALSE(shot) << "ended on the ground";
    for (EnemyTarget* t : row) {
      EXPECT_FLOAT_EQ(t->HP(), 940) << "truck at " << t->transform().position().z;
      damaged += t->HP() < 1000;
      engine::Destroy(&t->gameObject());
    }
    // Lets the removal of this row take effect before the next one is built in nearly the same
    // place.
    w.Step(1);
  }
  EXPECT_EQ(damaged, 3 * shots);
}

TEST_F(RailgunTest, ShippedRailgunNeverPassesThroughTheGround) {
  Ground();  // a 1 m slab
  engine::Prefab hit = CountingPrefab("Hit");
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    // Thirty steps of 0.21 radians go almost once around the circle, so the slab is met from many
    // sides. The launch points are 45 m up and 65 m out, the targets within 12 m of the centre on
    // each axis.
    const float a = static_cast<float>(i) * 0.21f;
    const Vec3 target(12 * std::sin(a * 3), 0, 12 * std::cos(a * 2));
    auto* slug = ShippedSlug({65 * std::sin(a), 45, 65 * std::cos(a)}, target);
    slug->hitPrefab = hit;
    Ref<GameObject> shot = &slug->gameObject();
    // Counting from here keeps the impacts of earlier rounds out of the check.
    const int before = Spawned::count;
    w.StepSeconds(1.2);
    EXPECT_FALSE(shot);
    EXPECT_EQ(Spawned::count, before + 1) << "one impact, on the ground";
    bool onGround = false;
    // The slug's centre is up to its 0.3 m radius above the surface at contact, hence the 0.35 m
    // limit.
    for (Spawned* s : Live<Spawned>()) onGround = onGround || std::abs(s->transform().position().y) < 0.35f;
    EXPECT_TRUE(onGround);
    // Removed so that an old impact on the ground cannot satisfy the height check of the next
    // round.
    for (Spawned* s : Live<Spawned>()) engine::Destroy(&s->gameObject());
    w.Step(1);
  }
}

TEST_F(BulletTest, RailgunIsPushedEachFrameOnTopOfItsLaunchVelocity) {
  auto* slug = Shot<BulletRailgun>({0, 5, 0}, {0, 5, 10}, 0, 0, 0);
  slug->speed = 10;
  slug->gameObject().AddComponent<engine::Rigidbody>()->SetUseGravity(false);
  slug->gameObject().AddComponent<engine::SphereCollider>()->radius = 0.3f;
  // 10 m/s from the body and 10 m/s from the push give 20 m in one second.
  w.StepSeconds(1);
  const Vec3 pos = slug->transform().position();
  EXPECT_NEAR(pos.z, 20, 0.5f) << "the body's velocity and the per-frame push both carry it";
  EXPECT_NEAR(pos.x, 0, 1e-3f);
  EXPECT_NEAR(pos.y, 5, 1e-3f);
}

TEST_F(BulletTest, RailgunPassesAreLimitedByTheInterval) {
  EnemyTarget* truck = Vehicle("Truck", {0, 1, 0});
  w.Step(1);
  auto* slug = Shot<BulletRailgun>({0, 1, -1}, {0, 1, 5}, 10, 3, 0);
  slug->destructionInterval = 0.1f;
  // The first pass needs no waiting time, so one of these two calls takes 10 and the other is held
  // back.
  slug->OnHit({0, 1, -1});
  slug->OnHit({0, 1, -1});
  EXPECT_FLOAT_EQ(truck->HP(), 90) << "a second pass inside the interval does nothing";
  // Speed is 0, so the slug stays beside the truck while 0.12 s pass, just more than the interval.
  w.StepSeconds(0.12);
  slug->OnHit({0, 1, -1});
  EXPECT_FLOAT_EQ(truck->HP(), 80);
  EXPECT_FALSE(slug->IsDestroyed()) << "passes never end the slug";
}

// Shots and enemy bullets that leave the battlefield are removed.
struct BoundsCase {
  Vec3 pos;
  bool removed;
};
class BulletBoundsTest : public BulletTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BulletBoundsTest, OutsideTheBattlefieldIsRemovedQuietly) {
  const BoundsCase c = GetParam();
  Bullet* shot = Shot(c.pos, c.pos + Vec3(0, 0, 1));
  shot->hitPrefab = CountingPrefab("Hit");
  Ref<GameObject> shotRef = &shot->gameObject();
  GameObject* eb = Object("Enemy Bullet", c.pos, "Bullet Enemy");
  auto* enemyBullet = eb->AddComponent<EnemyBullet>();
  // Long enough that its life time cannot be what removes the enemy bullet during the two steps.
  enemyBullet->lifeTime = 100;
  Ref<GameObject> ebRef = eb;
  GameObject* m = Object("Missile", c.pos, "Bullet Enemy");
  m->AddComponent<EnemyBulletMissle>();
  Ref<GameObject> missileRef = m;
  w.Step(2);
  EXPECT_EQ(!shotRef, c.removed);
  EXPECT_EQ(!ebRef, c.removed);
  EXPECT_EQ(!missileRef, c.removed);
  EXPECT_EQ(Spawned::count, 0);
}
// The pairs sit 1 m either side of the floor at -50 and of the 500 m limit. (300, 300, 300) is
// inside on each axis, and its horizontal distance is only 424 m, but its full length of about 520
// m is outside, so height counts towards the distance.
INSTANTIATE_TEST_SUITE_P(Places, BulletBoundsTest,
                         ::testing::Values(BoundsCase{{0, 10, 0}, false}, BoundsCase{{0, -49, 0}, false},
                                           BoundsCase{{0, -51, 0}, true}, BoundsCase{{499, 0, 0}, false},
                                           BoundsCase{{300, 300, 300}, true}, BoundsCase{{0, 0, -501}, true}));

}  // namespace
}  // namespace patroller::testing
