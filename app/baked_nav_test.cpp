// The walkable areas baked into the content: each is the area its scene would build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.h"
#include "testing/game_world.h"

namespace {

const std::string kContent = std::string(PATROLLER_SOURCE_DIR) + "/content";

// For each baked area this makes two runs of its scene, one reading the file and one building, and
// compares the saved bytes.
TEST(BakedNav, EveryBakedAreaIsReadAtItsScenesFirstQueryAndMatchesAFreshBuild) {
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kContent + "/nav")) {
    if (entry.path().extension() != ".nav") continue;
    const std::string scene = entry.path().stem().string();
    SCOPED_TRACE(scene);
    ++scenes;
    std::vector<unsigned char> baked;
    int frames = 0;
    {
      patroller::testing::GameWorld game(kContent);
      engine::NavSystem* nav = engine::NavSystem::Current();
      ASSERT_NE(nav, nullptr);
      game.LoadScene(scene);
      // The count outlives this block: if the area arrives after 3 steps, the second run also
      // takes 3 steps.
      for (; frames < 120 && !nav->IsFromBaked(); ++frames) game.Step();
      ASSERT_TRUE(nav->IsFromBaked()) << "stale: run scripts/make-navmesh after changing the scene or what it is "
                                         "built from";
      // Saved as plain bytes because this world ends with the block, before the second one is
      // made.
      baked = nav->Data()->Save();
    }
    // The same run without the file builds at the same query, from the same colliders.
    patroller::testing::GameWorld game(kContent);
    engine::NavSystem* nav = engine::NavSystem::Current();
    // Changed before the scene loads, so it already holds at the first query.
    nav->SetBakedFolder("");
    game.LoadScene(scene);
    game.Step(frames);
    ASSERT_NE(nav->Data(), nullptr);
    EXPECT_FALSE(nav->IsFromBaked());
    EXPECT_EQ(nav->Data()->Save(), baked)
        << "the build gives another area from the same colliders: its recipe changed without a new kRecipe";
  }
  // Without this, a folder holding no baked areas would pass with nothing compared.
  EXPECT_GT(scenes, 0) << "no baked areas in " << kContent << "/nav";
}

}  // namespace
