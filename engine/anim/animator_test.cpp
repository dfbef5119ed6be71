/*
 * Checks that an Animator keeps its float, integer and bool parameters apart, that an instantiated
 * copy takes over values but not storage, and that registration exposes the speed field.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/game_object.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

TEST(AnimatorTest, ParametersKeepTheirKindAndUnsetOnesReadAsZero) {
  testing::World w;
  auto* a = GameObject::Create("Soldier")->AddComponent<Animator>();
  EXPECT_FALSE(a->HasParameter("Offset"));
  EXPECT_EQ(a->GetFloat("Offset"), 0.f);
  EXPECT_EQ(a->GetInteger("IdleIndex"), 0);
  EXPECT_FALSE(a->GetBool("Dead"));

  a->SetFloat("Offset", 0.25f);
  a->SetInteger("IdleIndex", 2);
  a->SetBool("Dead", true);
  EXPECT_EQ(a->GetFloat("Offset"), 0.25f);
  EXPECT_EQ(a->GetInteger("IdleIndex"), 2);
  EXPECT_TRUE(a->GetBool("Dead"));
  // Same name, other kind: a separate parameter.
  EXPECT_EQ(a->GetInteger("Offset"), 0);
  // Offset was set as a float and this one as an integer; HasParameter has to search all three
  // maps.
  EXPECT_TRUE(a->HasParameter("IdleIndex"));
}

TEST(AnimatorTest, ACopyCarriesItsParameters) {
  testing::World w;
  auto* a = GameObject::Create("Soldier")->AddComponent<Animator>();
  a->speed = 1.5f;
  a->SetInteger("OnAttackIndex", 3);
  GameObject* copy = Instantiate(a->gameObject());
  auto* b = copy->GetComponent<Animator>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->speed, 1.5f);
  EXPECT_EQ(b->GetInteger("OnAttackIndex"), 3);
  // Writes to the copy and reads the source back: shared maps would turn the source's 3 into 1.
  b->SetInteger("OnAttackIndex", 1);
  EXPECT_EQ(a->GetInteger("OnAttackIndex"), 3) << "copies do not share state";
}

TEST(AnimatorTest, RegistersItsSpeed) {
  // A local registry is enough; no object is created, so no World is needed.
  Registry r;
  RegisterAnim(r);
  const TypeInfo* t = r.Find("Animator");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->FindField("speed"), nullptr);
}

}  // namespace
}  // namespace engine
