// Layer masks written by designers: names, or a raw number that must be a 32-bit mask.
#include "engine/physics/layer_mask_field.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/content/value.h"
#include "engine/core/game_object.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// Carries a single mask field, so that reading one small template is enough to run the codec.
struct MaskHolder : Component {
  LayerMaskField mask;
};

class LayerMaskFieldTest : public ::testing::Test {
 protected:
  LayerMaskFieldTest() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    root = std::filesystem::temp_directory_path() / ("patroller-mask-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "templates");
    registry.Component<MaskHolder>("MaskHolder").Field("mask", &MaskHolder::mask);
    w.runtime().AddSystem(std::make_unique<content::ContentSystem>(root.string(), registry));
  }
  ~LayerMaskFieldTest() override { std::filesystem::remove_all(root); }
  // The mask read from a template whose field is `json`.
  uint32_t Read(const std::string& name, const std::string& json) {
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the template is loaded below.
    std::ofstream(root / "templates" / (name + ".json"))
        << R"({"components": [{"type": "MaskHolder", "mask": )" << json << "}]}";
    Prefab p = Resources::Load(name);
    return p.prototype()->GetComponent<MaskHolder>()->mask.value;
  }

  // Declared before the world, so the path and the registry are built first and destroyed after
  // it.
  std::filesystem::path root;
  Registry registry;
  testing::World w;
};

TEST_F(LayerMaskFieldTest, NumbersMustBeWholeAndFitThirtyTwoBits) {
  EXPECT_EQ(Read("PF Zero", "0"), 0u);
  EXPECT_EQ(Read("PF Some", "1280"), 1280u);
  EXPECT_EQ(Read("PF All", "4294967295"), 4294967295u);
  // One below the range, 2^32 as the first value above it, a fraction that a cast would turn into
  // 1, and a number so large that the range check must refuse it before any cast.
  for (const char* bad : {"-1", "4294967296", "1.5", "1e300"}) {
    SCOPED_TRACE(bad);
    const std::string name = std::string("PF Bad ") + std::to_string(std::hash<std::string>{}(bad) % 1000);
    try {
      Read(name, bad);
      // Reached only if nothing was thrown; the failure is not fatal, so the remaining values are
      // still tried.
      ADD_FAILURE() << "accepted";
    } catch (const content::ContentError& e) {
      EXPECT_NE(e.file.find(name + ".json"), std::string::npos) << e.file;
      EXPECT_NE(e.path.find("mask"), std::string::npos) << e.path;
    }
  }
}

}  // namespace
}  // namespace engine
