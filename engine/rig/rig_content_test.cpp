/*
 * Builds a small content folder on disk, loads a camera rig from it as a template and checks the
 * copy made from it. Field values and a method call go by the names given in RegisterRig. One
 * frame of the world then has to show the copied camera at the spot its ship dictates.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/content/registry.h"
#include "engine/rig/camera_brain.h"
#include "engine/rig/impulse_source.h"
#include "engine/rig/register.h"
#include "engine/rig/virtual_camera.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// The rig as content describes it: a chase camera in a template, copied twice.
TEST(RigContent, ATemplateRigFollowsItsOwnCopyOfTheTarget) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("rig-content-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (auto d : {"data", "templates", "scenes", "settings"}) fs::create_directories(root / d);
  std::ofstream(root / "settings/layers.json") << R"({"layers": ["Default"]})";
  std::ofstream(root / "templates/PF Chase.json") << R"({
    "components": [{"type": "ImpulseSource", "duration": 0.2, "defaultVelocity": [0, 0.3, 0]}],
    "children": [
      {"name": "Ship", "position": [0, 0, 4]},
      {"name": "VCam", "components": [{"type": "VirtualCamera", "priority": 30, "fieldOfView": 45,
        "follow": "Ship", "lookAt": "Ship", "followOffset": [0, 2, -5], "followDamping": 0.1}]}]})";

  Registry registry;
  RegisterRig(registry);
  testing::World w;
  auto* content = w.runtime().AddSystem(std::make_unique<content::ContentSystem>(root.string(), registry));
  auto* brain = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
  // No blend, so the output can be checked after a single step.
  brain->blendTime = 0;

  Prefab p = Resources::Load("PF Chase");
  ASSERT_TRUE(p);
  GameObject* a = Instantiate(p, Vec3(100, 0, 0), Quat(1, 0, 0, 0));
  auto* vcam = a->transform().Find("VCam")->gameObject().GetComponent<VirtualCamera>();
  ASSERT_NE(vcam, nullptr);
  EXPECT_EQ(vcam->priority, 30);
  EXPECT_FLOAT_EQ(vcam->followDamping, 0.1f);
  ASSERT_TRUE(vcam->follow);
  EXPECT_EQ(vcam->follow.Get(), a->transform().Find("Ship")) << "the copy follows its own ship";
  EXPECT_EQ(a->GetComponent<ImpulseSource>()->defaultVelocity, Vec3(0, 0.3f, 0));

  EXPECT_EQ(VirtualCamera::Candidates(), std::vector<VirtualCamera*>{vcam})
      << "the template's own copy is no candidate";
  w.Step();
  EXPECT_EQ(brain->ActiveVirtualCamera(), vcam);
  // The ship stands at (100, 0, 0) + (0, 0, 4); adding the offset (0, 2, -5) gives (100, 2, -1).
  // With a damping of 0.1 one frame would cover only part of the way, so this also needs the snap
  // for a fresh camera.
  EXPECT_NEAR(glm::distance(brain->transform().position(), Vec3(100, 2, -1)), 0, 1e-4);
  EXPECT_EQ(brain->output().fieldOfView, 45);

  const TypeInfo* src = registry.Find("ImpulseSource");
  // Goes by the registered name, so it covers the overload chosen in RegisterRig.
  src->FindMethod("GenerateImpulse")->call(src->self(a->GetComponent<ImpulseSource>()));
  EXPECT_EQ(ImpulseManager::ActiveCount(), 1u);
  // The store is static and would carry this impulse into later tests.
  ImpulseManager::Clear();
  (void)content;
  fs::remove_all(root);
}

}  // namespace
}  // namespace engine
