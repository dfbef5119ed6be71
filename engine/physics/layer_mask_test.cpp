/*
 * Checks the layer table as filled from the project's layers.json: names to numbers and back,
 * masks, colliding pairs, refusal of malformed text, and switching a pair off and on. The table is
 * static state shared by the whole process, so the fixture loads the file before each test and
 * restores the defaults afterwards. A test may therefore change the matrix without affecting the
 * next one.
 */
#include "engine/physics/layer_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

class LayerMaskTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the checks do not run against a table
  // that was not loaded.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error)) << error;
  }
  void TearDown() override { LayerMask::ResetToDefaults(); }
};

TEST_F(LayerMaskTest, NamesMasksAndTheShippedMatrix) {
  for (const char* name :
       {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Bullet", "Bullet Enemy", "Building", "Debris",
        "Enemy", "Enemy Vehicle", "Missle Enemy", "Ground", "Patroller", "Ragdoll", "FX"}) {
    int layer = LayerMask::NameToLayer(name);
    // Fatal, because the way back from number to name means nothing for -1.
    ASSERT_GE(layer, 0) << name;
    EXPECT_EQ(LayerMask::LayerToName(layer), name);
  }
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), LayerMask::kIgnoreRaycast);
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1) << "unnamed layers are not found by an empty name";
  // Layer 3 is in range but has no name in the file; 32 is the first number past the last layer,
  // 31. Both give the empty string.
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  // Default is bit 0 and Water bit 4, so the mask is 1 + 16 = 17; the unknown name adds no bit.
  EXPECT_EQ(LayerMask::GetMask({"Default", "Water", "Nope"}), (1u << 0) | (1u << 4));
  EXPECT_EQ(LayerMask::kDefaultRaycastLayers & (1u << LayerMask::kIgnoreRaycast), 0u);

  struct Pair {
    const char *a, *b;
    bool collides;
  };
  // Each pair is written in one order only, and the loop below asks in both. A layer paired with
  // itself is a case of its own, on the matrix's diagonal.
  const Pair pairs[] = {
      {"Debris", "Bullet", false}, {"Bullet", "Patroller", false}, {"Bullet Enemy", "Enemy", false},
      {"Bullet", "Enemy", true},   {"Bullet", "Building", true},   {"Bullet Enemy", "Patroller", true},
      {"Debris", "Ground", true},  {"Debris", "Debris", true},     {"Missle Enemy", "Patroller", true},
      {"UI", "Default", false},    {"Ragdoll", "Ground", true},    {"Default", "Default", true},
  };
  for (const Pair& p : pairs) {
    int a = LayerMask::NameToLayer(p.a), b = LayerMask::NameToLayer(p.b);
    EXPECT_EQ(LayerMask::Collides(a, b), p.collides) << p.a << " / " << p.b;
    EXPECT_EQ(LayerMask::Collides(b, a), p.collides) << p.b << " / " << p.a << " (symmetric)";
  }
}

TEST_F(LayerMaskTest, BadFilesAreRefusedAndChangeNothing) {
  // A text to refuse, and the place in it that the error has to name.
  struct Case {
    const char* text;
    const char* mentions;
  };
  // In the repeated name the second use is the one blamed, hence index 1. An unknown name and a
  // missing partner are both reported at the pair, and text that does not parse at all is reported
  // at the root.
  const Case cases[] = {
      {"[1, 2]", "(root)"},
      {"{\"layers\": \"Default\"}", "/layers"},
      {"{\"layers\": [\"Default\", 3]}", "/layers/1"},
      {"{\"layers\": [\"Default\", \"Default\"]}", "/layers/1"},
      {"{\"layers\": [\"A\", \"B\"], \"ignoreCollisions\": [[\"A\", \"C\"]]}", "/ignoreCollisions/0"},
      {"{\"layers\": [\"A\", \"B\"], \"ignoreCollisions\": [[\"A\"]]}", "/ignoreCollisions/0"},
      {"{\"layers\": [\"A\"], \"ignoreCollisions\": {}}", "/ignoreCollisions"},
      {"{not json", "(root)"},
  };
  // Looked up before the first bad text, as the value to compare with after each refusal.
  int bullet = LayerMask::NameToLayer("Bullet");
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LayerMask::LoadFromText(c.text, "bad.json", &error)) << c.text;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(LayerMask::NameToLayer("Bullet"), bullet) << "unchanged after " << c.text;
    // The loaded file switches this pair off, so a matrix reset to all colliding would show here
    // even if the names had survived.
    EXPECT_FALSE(LayerMask::Collides(bullet, LayerMask::NameToLayer("Patroller")));
  }
}

TEST_F(LayerMaskTest, IgnoreLayerCollisionIsSymmetricAndReversible) {
  int a = LayerMask::NameToLayer("Enemy"), b = LayerMask::NameToLayer("Building");
  // The pair has to collide at first, or the check after the call could pass without the call
  // having done anything.
  ASSERT_TRUE(LayerMask::Collides(a, b));
  LayerMask::IgnoreLayerCollision(a, b);
  EXPECT_FALSE(LayerMask::Collides(b, a));
  EXPECT_EQ(LayerMask::CollisionMask(a) & (1u << b), 0u);
  // Undone with the arguments swapped, so both halves of the matrix must be written by either
  // order.
  LayerMask::IgnoreLayerCollision(b, a, false);
  EXPECT_TRUE(LayerMask::Collides(a, b));
  EXPECT_FALSE(LayerMask::Collides(a, 40));
}

}  // namespace
}  // namespace engine
