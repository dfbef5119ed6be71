/*
 * Drives a bare figure through the world fixture's steps and compares the blended stance and the
 * parts' positions and angles with fixed numbers. Input goes in through the animator's integer
 * parameters and its speed; results are read back from Current() and the part transforms. The
 * world has to be stepped after a parameter is set before the pose can show it. The last test
 * calls StanceFor directly and needs no figure.
 */
#include "world/soldier_pose.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "world/enemy.h"
#include "testing/world_fixture.h"

namespace patroller::testing {
namespace {

using engine::GameObject;

class SoldierPoseTest : public WorldFixture {
 protected:
  // Leaves armL and legR unset, so the pose also has to run with parts missing. Breathing is off
  // to keep angles exact, and the pelvis rests at y = 1, from which the expected drops are
  // subtracted.
  SoldierPose* Figure() {
    GameObject* root = Object("Enemy", {0, 0, 0});
    anim = root->AddComponent<engine::Animator>();
    GameObject* pelvis = Object("Pelvis", {0, 1, 0}, "Default", &root->transform());
    auto* pose = root->AddComponent<SoldierPose>();
    pose->animator = anim;
    pose->pelvis = &pelvis->transform();
    pose->legL = &Object("Leg L", {-0.15f, 0.9f, 0}, "Default", &pelvis->transform())->transform();
    pose->armR = &Object("Arm R", {0.3f, 1.5f, 0}, "Default", &pelvis->transform())->transform();
    pose->breathAmplitude = 0;
    return pose;
  }
  engine::Animator* anim = nullptr;
};

TEST_F(SoldierPoseTest, TheAttackStanceWinsOverTheIdleOneAndBlendsIn) {
  SoldierPose* pose = Figure();
  anim->SetInteger("IdleIndex", static_cast<int>(Enemy::IdleAction::Sitting));
  w.Step(1);
  EXPECT_NEAR(pose->pelvis->localPosition().y, 1 - 0.45f, 1e-4f) << "starts in its idle stance";
  // 270 degrees about x is the same turn as -90.
  EXPECT_NEAR(pose->legL->localEulerAngles().x, 270, 1e-2f) << "legs forward";

  anim->SetInteger("OnAttackIndex", static_cast<int>(Enemy::AttackAction::Shoot_Prone));
  w.Step(3);
  const float midway = pose->Current().pitch;
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 80) << "blending, not snapping";
  w.StepSeconds(2);
  EXPECT_NEAR(pose->Current().pitch, 80, 0.1f);
  EXPECT_NEAR(pose->pelvis->localPosition().y, 1 - 0.8f, 1e-2f);
}

TEST_F(SoldierPoseTest, AnimatorSpeedZeroFreezesThePose) {
  SoldierPose* pose = Figure();
  w.Step(1);
  // Speed goes to zero before the new index is set, so a whole second passes without any blending
  // and the drop stays 0.
  anim->speed = 0;
  anim->SetInteger("OnAttackIndex", static_cast<int>(Enemy::AttackAction::Crouch));
  w.StepSeconds(1);
  EXPECT_EQ(pose->Current().drop, 0);
  anim->speed = 1;
  w.StepSeconds(1);
  EXPECT_NEAR(pose->Current().drop, 0.4f, 1e-3f);
}

TEST_F(SoldierPoseTest, ASettledStanceLeavesItsPartsUnmovedWhileTheArmsBreathe) {
  // A part written every frame would count as moved and keep its colliders awake.
  SoldierPose* pose = Figure();
  pose->breathAmplitude = 2;
  anim->SetInteger("OnAttackIndex", static_cast<int>(Enemy::AttackAction::Crouch));
  w.StepSeconds(3);
  const engine::Vec3 legs = pose->legL->localEulerAngles();
  // The flags are cleared only after three seconds, once the blend has settled; sooner, its tail
  // would set them again.
  for (engine::Transform* t : {pose->pelvis.Get(), pose->legL.Get(), pose->armR.Get()}) t->hasChanged = false;
  w.Step(5);
  EXPECT_FALSE(pose->pelvis->hasChanged);
  EXPECT_FALSE(pose->legL->hasChanged);
  EXPECT_EQ(pose->legL->localEulerAngles(), legs);
  EXPECT_TRUE(pose->armR->hasChanged) << "the sway still moves the arms";

  anim->SetInteger("OnAttackIndex", static_cast<int>(Enemy::AttackAction::Shoot_Prone));
  w.Step(1);
  EXPECT_TRUE(pose->pelvis->hasChanged) << "a new stance moves it again";
  EXPECT_TRUE(pose->legL->hasChanged);
}

TEST_F(SoldierPoseTest, EveryIndexHasAStanceAndUnknownOnesStand) {
  for (int idle = 0; idle <= 2; ++idle)
    for (int attack = 1; attack <= 3; ++attack) {
      auto a = SoldierPose::StanceFor(idle, attack);
      auto b = SoldierPose::StanceFor(0, attack);
      EXPECT_EQ(a.drop, b.drop) << "attack stances do not depend on the idle one";
    }
  auto unknown = SoldierPose::StanceFor(7, 9);
  EXPECT_EQ(unknown.drop, 0);
  EXPECT_EQ(unknown.arms, 0);
}

}  // namespace
}  // namespace patroller::testing
