/*
 * Builds a complete sample scene in code when its component wakes: fog, sun and camera, solid
 * shapes, a building with a hole in it, an outlined figure, smoke, sparks, a glow and two lines.
 * Two small helpers make the materials and the solid objects; one function then places everything
 * under the given parent. Several parts depend on shared points and colours, such as the hit point
 * that places the hole, the sparks and the glow, so moving one means checking the others.
 */
#include "engine/render/render_demo.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

Material* DemoMaterial(const char* name, Color c, Material::Shading shading = Material::Shading::Soft) {
  Material* m = Material::Create(name);
  m->color = c;
  m->shading = shading;
  return m;
}

// Positions are world coordinates even for nested objects: the soldier stands at (2, 0, 1) and its
// body is given (2, 0.8, 1), not an offset. Shapes are centred, so one resting on the ground gets
// half its height as y; Block A is 2 high and sits at y = 1.
MeshRenderer* Solid(const char* name, Transform* parent, PrimitiveType type, Vec3 size, Vec3 pos, Material* m,
                    int segments = 0) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform().SetPosition(pos);
  auto* f = g->AddComponent<MeshFilter>();
  f->mesh_ = type;
  f->size = size;
  f->segments = segments;
  auto* r = g->AddComponent<MeshRenderer>();
  r->sharedMaterial = m;
  return r;
}

}  // namespace

void BuildRenderDemo(Transform* parent) {
  // Used for both the fog and the camera background, so distant ground fades into the backdrop
  // without a visible edge.
  const Color sky(0.74f, 0.80f, 0.84f, 1);

  GameObject* env = GameObject::Create("Environment", parent);
  auto* e = env->AddComponent<RenderEnvironment>();
  e->ambientLight = Color(0.42f, 0.42f, 0.46f, 1);
  e->fogColor = sky;
  e->fogStartDistance = 30;
  // The farthest ground corner is about 139 from the camera, so the fog is almost complete there.
  e->fogEndDistance = 140;
  // Comes after the fields are set, because it puts their present values into the render settings.
  e->Apply();

  GameObject* sun = GameObject::Create("Sun", parent);
  auto* l = sun->AddComponent<Light>();
  l->type = Light::Type::Directional;
  l->color = Color(1, 0.95f, 0.85f, 1);
  l->intensity = 0.75f;
  sun->transform().SetEulerAngles({50, -35, 0});

  GameObject* camObj = GameObject::Create("Main Camera", parent);
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 50;
  cam->backgroundColor = sky;
  cam->farClipPlane = 400;
  camObj->transform().SetPosition({0, 22, -32});
  // Pitched down 35 degrees from a height of 22, the view meets the ground about 31 ahead, close
  // to the origin.
  camObj->transform().SetEulerAngles({35, 0, 0});

  Material* sand = DemoMaterial("Demo Sand", Color(0.80f, 0.72f, 0.55f, 1), Material::Shading::Flat);
  Material* ochre = DemoMaterial("Demo Ochre", Color(0.78f, 0.55f, 0.30f, 1), Material::Shading::Flat);
  Material* stone = DemoMaterial("Demo Stone", Color(0.62f, 0.60f, 0.56f, 1), Material::Shading::Flat);
  Material* wall = DemoMaterial("Demo Wall", Color(0.86f, 0.80f, 0.68f, 1), Material::Shading::Flat);
  wall->doubleSided = true;  // the inside shows through holes
  Material* enemy = DemoMaterial("Demo Enemy", Color(0.80f, 0.25f, 0.15f, 1));

  Solid("Ground", parent, PrimitiveType::Plane, {160, 0, 160}, {0, 0, 0}, sand, 1);
  Solid("Block A", parent, PrimitiveType::Box, {3, 2, 3}, {-7, 1, 3}, ochre);
  Solid("Block B", parent, PrimitiveType::Box, {2, 4, 2}, {8, 2, 6}, stone);
  Solid("Block C", parent, PrimitiveType::Box, {5, 1.5f, 2}, {4, 0.75f, -6}, ochre);
  Solid("Tank", parent, PrimitiveType::Cylinder, {2, 1, 2}, {-3, 0.5f, -7}, stone);
  // Centred at ground level, so only its upper half shows as a dome.
  Solid("Dome", parent, PrimitiveType::Sphere, {3, 3, 3}, {-5.5f, 0, -13}, wall);
  Solid("Cone", parent, PrimitiveType::Cone, {1.5f, 2.5f, 1.5f}, {5.5f, 1.25f, -14}, stone);

  // A building with a hole where a shell struck its front: vertex alphas set to 0.
  MeshRenderer* building = Solid("Building", parent, PrimitiveType::Box, {6, 7, 5}, {-1, 3.5f, 9}, wall, 12);
  // The 12 segments give the front face vertices about half a unit apart, fine enough for a
  // roundish hole; with corner vertices only there would be nothing to cut.
  Mesh* mesh = building->GetComponent<MeshFilter>()->mesh();
  const Mat4& toWorld = building->transform().localToWorldMatrix();
  // The building's centre is at z = 9 and it is 5 deep, so its front lies at 9 - 2.5 = 6.5.
  const Vec3 hit(-0.5f, 4.5f, 6.5f);  // on the front face
  std::vector<Color32> colors(mesh->vertexCount());
  for (size_t i = 0; i < colors.size(); ++i) {
    Vec3 w = Vec3(toWorld * Vec4(mesh->vertices()[i], 1));
    // Compares squared distances, which spares the square root. The radius of 2.2 stays short of
    // the roof and the nearer side, both 2.5 away, so only front-face vertices are cleared.
    if (glm::dot(w - hit, w - hit) < 2.2f * 2.2f) colors[i].a = 0;
  }
  mesh->SetColors32(std::move(colors));

  // A small outlined figure, readable against the sand.
  GameObject* soldier = GameObject::Create("Soldier", parent);
  soldier->transform().SetPosition({2, 0, 1});
  Solid("Body", &soldier->transform(), PrimitiveType::Capsule, {0.7f, 1.6f, 0.7f}, {2, 0.8f, 1}, enemy);
  // The body's top is at 1.6 and the head, 0.5 high around 1.85, starts exactly there.
  Solid("Head", &soldier->transform(), PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}, {2, 1.85f, 1}, enemy);
  auto* outline = soldier->AddComponent<Outline>();
  outline->width = 2;

  // Smoke rising from the block, sparks at the building's hole.
  GameObject* smokeObj = GameObject::Create("Smoke", parent);
  smokeObj->transform().SetPosition({-7, 2, 3});
  // The cone emits along its +Z axis; this turn points it straight up from the top of Block A.
  smokeObj->transform().SetEulerAngles({-90, 0, 0});
  auto* smoke = smokeObj->AddComponent<ParticleSystem>();
  Material* smokeMat = Material::Create("Demo Smoke");
  smokeMat->blend = Material::Blend::Alpha;
  smokeMat->color = Color(0.35f, 0.33f, 0.32f, 0.6f);
  smoke->material = smokeMat;
  // With lives of 2 to 3 seconds about 30 puffs are alive at a time, far below the default cap of
  // 1000.
  smoke->emission.rateOverTime = 12;
  smoke->startLifetime = {2, 3};
  smoke->startSpeed = {1.5f, 2.5f};
  smoke->startSize = {1, 1.6f};
  smoke->shape.angle = 12;
  smoke->shape.radius = 0.6f;
  smoke->simulationSpace = ParticleSimulationSpace::World;
  // Puffs grow as they rise: one born at size 1.6 begins at 0.96 and would end at 3.52.
  smoke->sizeOverLifetime = Curve::Linear(0, 0.6f, 1, 2.2f);
  smoke->colorOverLifetime.keys = {{0, Color(1, 1, 1, 0.9f)}, {1, Color(1, 1, 1, 0)}};

  GameObject* sparkObj = GameObject::Create("Sparks", parent);
  // Set slightly in front of the wall so that the sparks start outside it.
  sparkObj->transform().SetPosition(hit + Vec3(0, 0, -0.3f));
  auto* sparks = sparkObj->AddComponent<ParticleSystem>();
  Material* fire = Material::Create("Demo Fire");
  fire->blend = Material::Blend::Additive;
  fire->color = Color(1, 0.6f, 0.2f, 1);
  sparks->material = fire;
  sparks->shape.shapeType = ParticleShapeType::Hemisphere;
  sparks->shape.radius = 0.5f;
  sparks->emission.rateOverTime = 40;
  sparks->startLifetime = {0.3f, 0.7f};
  sparks->startSpeed = {2, 5};
  sparks->startSize = {0.2f, 0.5f};
  sparks->gravityModifier = 0.6f;
  sparks->simulationSpace = ParticleSimulationSpace::World;
  // Turns the emitter's +Z to world -Z, out of the front face and towards the camera.
  sparks->transform().SetEulerAngles({0, 180, 0});
  sparks->colorOverLifetime.keys = {{0, Color(1, 1, 0.8f, 1)}, {1, Color(1, 0.3f, 0, 0)}};

  // A glow where the sparks are.
  GameObject* glow = GameObject::Create("Glow", parent);
  glow->transform().SetPosition(hit + Vec3(0, 0, -1.5f));
  auto* pl = glow->AddComponent<Light>();
  pl->color = Color(1, 0.55f, 0.2f, 1);
  pl->intensity = 1.5f;
  pl->range = 6;

  // A tracer from the sky to the figure, and a target ring on the ground.
  Material* lineMat = Material::Create("Demo Tracer");
  lineMat->blend = Material::Blend::Additive;
  GameObject* tracerObj = GameObject::Create("Tracer", parent);
  auto* tracer = tracerObj->AddComponent<LineRenderer>();
  tracer->sharedMaterial = lineMat;
  // Ends at half height on the soldier, so it has to move along with that figure.
  tracer->positions = {{-14, 18, -20}, {2, 1, 1}};
  tracer->startWidth = 0.05f;
  tracer->endWidth = 0.25f;
  tracer->startColor = Color(1, 1, 0.4f, 0.2f);
  tracer->endColor = Color(1, 1, 0.4f, 1);

  GameObject* ringObj = GameObject::Create("Target Ring", parent);
  // Raised a little above the ground plane so that the two surfaces do not coincide and flicker.
  ringObj->transform().SetPosition({2, 0.05f, 1});
  auto* ring = ringObj->AddComponent<LineRenderer>();
  Material* ringMat = Material::Create("Demo Ring");
  ringMat->blend = Material::Blend::Alpha;
  ring->sharedMaterial = ringMat;
  // The points are relative to this object, which centres the ring on the soldier's feet.
  ring->useWorldSpace = false;
  ring->loop = true;
  ring->startWidth = ring->endWidth = 0.15f;
  ring->startColor = ring->endColor = Color(0.2f, 1, 1, 1);
  float angle = 0;
  // Forty points 9 degrees apart on a circle of radius 3. The last is at 351 degrees, and `loop`
  // closes the gap, so the first point is not repeated.
  for (int i = 0; i < 40; ++i, angle += 2 * math::kPi / 40)
    ring->positions.push_back({std::cos(angle) * 3, 0, std::sin(angle) * 3});
}

void RenderDemo::Awake() { BuildRenderDemo(&transform()); }

}  // namespace engine
