// Render components read from content through their registered fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/register.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// Writes a small content folder to disk and loads scenes from it, so the tests take the full path
// from JSON text through registered names to live components.
class RenderContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders.
    root = std::filesystem::temp_directory_path() / ("patroller-render-content-" + std::to_string(::getpid()));
    for (const char* d : {"data", "scenes", "templates", "settings"}) std::filesystem::create_directories(root / d);
    // The registry is filled and the files are written before the ContentSystem is created with
    // both.
    RegisterRender(registry);
    Write("data/materials.json", R"({"assets": [
      {"type": "Material", "name": "Mat Sand", "color": [0.8, 0.7, 0.5], "shading": "Flat", "doubleSided": true},
      {"type": "Material", "name": "Mat Fire", "blend": "Additive", "emission": "#ff8000"}]})");
    // Fields left out keep their C++ defaults: the burst gives no cycles, so it fires once.
    // References are plain names, "Mat Sand" for an asset and "Building" for an object in the same
    // scene.
    Write("scenes/Field.json", R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 20, -30], "rotation": [35, 0, 0],
       "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": [0, 1, 0]}]},
      {"name": "Sun", "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.8}]},
      {"name": "Building", "components": [
        {"type": "MeshFilter", "mesh": "box", "size": [6, 8, 6], "segments": 4},
        {"type": "MeshRenderer", "material": "Mat Sand"},
        {"type": "Outline", "width": 3, "color": [0, 0, 0]}]},
      {"name": "Fire", "components": [
        {"type": "ParticleSystem", "material": "Mat Fire", "looping": false, "startLifetime": [0.5, 1.5],
         "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 12}]},
         "shape": {"shapeType": "MeshSurface", "meshRenderer": "Building"},
         "colorOverLifetime": {"keys": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 0, 0, 0]}]},
         "sizeOverLifetime": [[0, 1], [1, 0]]}]},
      {"name": "Ring", "components": [{"type": "LineRenderer", "loop": true, "useWorldSpace": false,
        "positions": [[1, 0, 0], [0, 0, 1], [-1, 0, 0]], "startWidth": 0.2}]},
      {"name": "Slow Motion", "components": [{"type": "PostProcessVolume", "weight": 0}]}]})");
    // The runtime takes ownership of the system; `content` only points at it.
    content = world.runtime().AddSystem(std::make_unique<content::ContentSystem>(root.string(), registry));
    SceneManager::SetLoader([this](const std::string& n) { content->LoadScene(n); });
  }
  // Runs before the members are destroyed, so the folder goes while the world still exists.
  void TearDown() override { std::filesystem::remove_all(root); }
  // The temporary stream closes at the end of the statement, so the file is complete when this
  // returns. The folder has to exist already.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

  std::filesystem::path root;
  // Declared before `world` so that it is destroyed after it: the world's runtime owns a
  // ContentSystem that was given this registry.
  Registry registry;
  testing::World world;
  content::ContentSystem* content = nullptr;
};

TEST_F(RenderContent, EveryComponentReadsItsFieldsAndReferences) {
  SceneManager::LoadScene("Field");
  world.Step();
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView, 50);
  EXPECT_EQ(cam->backgroundColor, Color::Green());
  EXPECT_EQ(GameObject::Find("Sun")->GetComponent<Light>()->type, Light::Type::Directional);

  GameObject* building = GameObject::Find("Building");
  auto* mf = building->GetComponent<MeshFilter>();
  ASSERT_NE(mf->sharedMesh(), nullptr);
  // The box is centred on its object, so a height of 8 puts the top at 4.
  EXPECT_NEAR(mf->sharedMesh()->boundsMax().y, 4, 1e-5f);
  // Four segments make a grid of 5 by 5 vertices on each of the six faces, 150 in all.
  EXPECT_EQ(mf->sharedMesh()->vertexCount(), 6u * 25u);
  auto* mr = building->GetComponent<MeshRenderer>();
  ASSERT_NE(mr->sharedMaterial, nullptr);
  EXPECT_EQ(mr->sharedMaterial->name, "Mat Sand");
  EXPECT_EQ(mr->sharedMaterial->shading, Material::Shading::Flat);
  EXPECT_TRUE(mr->sharedMaterial->doubleSided);
  EXPECT_EQ(building->GetComponent<Outline>()->width, 3);

  auto* ps = GameObject::Find("Fire")->GetComponent<ParticleSystem>();
  EXPECT_EQ(ps->material->blend, Material::Blend::Additive);
  // "#ff8000" has 0x80 = 128 for green and no alpha digits, which reads as opaque.
  EXPECT_EQ(ps->material->emission, Color(1, 128 / 255.f, 0, 1));
  // Content named the object; the reference has to arrive at the very renderer found on it above.
  EXPECT_EQ(ps->shape.meshRenderer.Get(), mr);
  // The shortest life is 0.5 s, so none of the twelve can have died after a single frame.
  EXPECT_EQ(ps->particleCount(), 12) << "the burst at 0 fired on the first frame";
  EXPECT_EQ(ps->colorOverLifetime.Evaluate(1).a, 0);
  EXPECT_NEAR(ps->sizeOverLifetime.Evaluate(0.5f), 0.5f, 0.1f);

  auto* ring = GameObject::Find("Ring")->GetComponent<LineRenderer>();
  EXPECT_EQ(ring->positionCount(), 3);
  EXPECT_EQ(ring->WorldPoints().size(), 4u) << "a loop closes on its first point";
  EXPECT_EQ(GameObject::Find("Slow Motion")->GetComponent<PostProcessVolume>()->weight, 0);
}

TEST_F(RenderContent, AnUnknownMeshShapeIsAContentError) {
  Write("scenes/Bad.json", R"({"objects": [{"name": "X", "components": [{"type": "MeshFilter", "mesh": "teapot"}]}]})");
  try {
    SceneManager::LoadScene("Bad");
    FAIL() << "loaded";
  } catch (const content::ContentError& e) {
    // The message has to name the field at fault. The search is case-sensitive, so the type name
    // "MeshFilter" alone would not satisfy it.
    EXPECT_NE(std::string(e.what()).find("mesh"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace engine
