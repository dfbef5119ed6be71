/*
 * Steps a seeded game world frame by frame and counts or measures the live particles to check
 * emission, lifetime, shapes, simulation spaces and curves. The fixture's helper makes an emitter
 * with a given rate and one fixed lifetime, so the expected counts can be worked out by hand at 60
 * frames per second. Some tests let the world's frames drive emission; others set the rate to 0
 * and add particles with Emit. The last two install the null renderer and check that component
 * state and the scene-wide render settings hold up with nothing drawn.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_lists.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

class Particles : public ::testing::Test {
 protected:
  // The system is already playing when it is returned, since playOnAwake defaults to true; fields
  // the caller sets afterwards shape the frames that follow. Equal ends of the lifetime range give
  // each particle exactly `lifetime` seconds, and the default of 10 outlasts the shorter tests.
  ParticleSystem* Make(float rate, float lifetime = 10) {
    GameObject* g = GameObject::Create("Emitter");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = rate;
    ps->startLifetime = {lifetime, lifetime};
    return ps;
  }
  testing::World w{7};
};

TEST_F(Particles, RateOverTimeEmitsWholeParticlesAsGameTimePasses) {
  ParticleSystem* ps = Make(10);
  EXPECT_TRUE(ps->IsPlaying()) << "plays on awake";
  struct Step {
    int frames, expected;
  };
  // 10 per second at 60 frames per second: one every sixth frame, none lost to rounding.
  for (Step s : {Step{5, 0}, Step{1, 1}, Step{24, 5}, Step{30, 10}, Step{540, 100}}) {
    // The frames add up to 5, 6, 30, 60 and 600. At frame 600 the first particle, born at frame 6,
    // is 594 frames old, just short of its 600-frame life, so none has died yet.
    w.Step(s.frames);
    EXPECT_EQ(ps->particleCount(), s.expected) << "after frame " << Time::frameCount;
  }
  Time::timeScale = 0;  // paused game time emits nothing
  w.Step(60);
  EXPECT_EQ(ps->particleCount(), 100);
  Time::timeScale = 1;
}

TEST_F(Particles, BurstsFireAtTheirTimesInEveryLoopedCycle) {
  ParticleSystem* ps = Make(0);
  ps->duration = 1;
  // Each burst reads time, count, cycles, interval: 5 particles once at 0, then 2 at each of 0.5,
  // 0.6 and 0.7. A full cycle adds 5 + 6 = 11, and the next cycle's first burst brings the count
  // to 16.
  ps->emission.bursts = {{0, 5, 1, 0}, {0.5f, 2, 3, 0.1f}};
  w.Step(1);  // t = 0: the first burst
  EXPECT_EQ(ps->particleCount(), 5);
  // The single step above leaves the clock one frame in, so this ends near 0.517 and not on the
  // burst time itself, where rounding could decide the result.
  w.StepSeconds(0.5);  // passes 0.5
  EXPECT_EQ(ps->particleCount(), 7);
  w.StepSeconds(0.25);  // 0.6 and 0.7
  EXPECT_EQ(ps->particleCount(), 11);
  w.StepSeconds(0.25);  // the next cycle starts with its burst at 0
  EXPECT_EQ(ps->particleCount(), 16);
}

TEST_F(Particles, SingleShotStopsPlayingWhenItsLastParticleDies) {
  ParticleSystem* ps = Make(0, 0.5f);
  ps->looping = false;
  // Emission ends at 0.2 s but the particles born at 0 live until 0.5 s. The checks near 0.32 s
  // and 0.62 s lie on either side of that death, so the end of emitting and the end of playing are
  // seen apart.
  ps->duration = 0.2f;
  ps->emission.bursts = {{0, 4, 1, 0}};
  w.Step(1);
  EXPECT_EQ(ps->particleCount(), 4);
  w.StepSeconds(0.3);
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsPlaying()) << "its particles still live";
  w.StepSeconds(0.3);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
  ps->Play();
  w.Step(1);
  EXPECT_EQ(ps->particleCount(), 4) << "plays again from the start";
}

TEST_F(Particles, PlayOnAwakeStartsAgainWhenTheObjectIsSwitchedOn) {
  ParticleSystem* ps = Make(0, 0.2f);
  ps->looping = false;
  ps->duration = 0.1f;
  ps->emission.bursts = {{0, 3, 1, 0}};
  w.StepSeconds(0.5);
  EXPECT_FALSE(ps->IsPlaying());
  ps->gameObject().SetActive(false);
  w.Step();
  ps->gameObject().SetActive(true);
  // Checked before a frame is stepped: switching the object on restarts playback by itself, and
  // the burst follows with the next frame.
  EXPECT_TRUE(ps->IsPlaying());
  w.Step();
  EXPECT_EQ(ps->particleCount(), 3);
  ps->playOnAwake = false;
  // Lets the restarted run end on its own, so the last check sees only what switching on does with
  // playOnAwake false.
  w.StepSeconds(0.5);
  ps->gameObject().SetActive(false);
  ps->gameObject().SetActive(true);
  EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(Particles, StopLetsParticlesLiveOutClearRemovesThemEmissionSwitchesRate) {
  ParticleSystem* ps = Make(60, 1);
  w.StepSeconds(0.5);
  EXPECT_EQ(ps->particleCount(), 30);
  ps->emission.enabled = false;  // how effects switch a trail off
  // The oldest particle reaches about 0.75 s here, short of its 1 s life, so the count has to stay
  // at the 30 made in the first half second.
  w.StepSeconds(0.25);
  EXPECT_EQ(ps->particleCount(), 30);
  ps->emission.enabled = true;
  ps->Stop();
  EXPECT_FALSE(ps->IsPlaying());
  // The clock reaches 1.25 s: particles born in the first quarter second are dead and those from
  // the second quarter, about 15, are still alive.
  w.StepSeconds(0.5);
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_LT(ps->particleCount(), 30) << "the oldest die, none are born";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  // At 60 per second far more than 12 would be born in the coming second; the cap holds the count.
  ps->maxParticles = 12;
  ps->Play();
  w.StepSeconds(1);
  EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(Particles, AFixedSeedRepeatsEveryParticle) {
  // Each call builds its own world and flattens every particle's position and start size into one
  // list. 40 frames at 30 per second give about 20 particles, so some 80 floats are compared
  // exactly, and the positions carry the drawn directions and speeds as well.
  auto run = [](uint64_t seed) {
    testing::World world(seed);
    GameObject* g = GameObject::Create("Emitter");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->shape.shapeType = ParticleShapeType::Sphere;
    ps->startSpeed = {1, 4};
    ps->startSize = {0.2f, 0.5f};
    ps->emission.rateOverTime = 30;
    world.Step(40);
    std::vector<float> out;
    for (const auto& p : ps->particles())
      out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.startSize});
    return out;
  };
  auto a = run(3), b = run(3), c = run(4);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

// Particles draw from a sequence of their own: the game's draws after a run are the same
// with or without an emitter, and whether or not a renderer would show it.
TEST(ParticleRandom, TheGamesSequenceDoesNotDependOnParticles) {
  enum Setup { kNoEmitter, kEmitter, kEmitterUnderNullRenderer };
  // Takes one game draw after each of 30 frames. An emitter that used up even one number of the
  // game's sequence would shift the later draws, and the lists would differ.
  auto run = [](Setup setup, int* particles) {
    testing::World world(11);
    if (setup == kEmitterUnderNullRenderer) {
      std::string error;
      EXPECT_TRUE(InstallRender(world.runtime(), true, DisplayOptions{}, error)) << error;
    }
    ParticleSystem* ps = nullptr;
    if (setup != kNoEmitter) {
      ps = GameObject::Create("Emitter")->AddComponent<ParticleSystem>();
      ps->shape.shapeType = ParticleShapeType::Sphere;
      // Half a second at this rate makes about 100 particles, well over the 50 asked for below.
      ps->emission.rateOverTime = 200;
    }
    std::vector<float> draws;
    for (int i = 0; i < 30; ++i) {
      world.Step(1);
      draws.push_back(Random::Value());
    }
    *particles = ps ? ps->particleCount() : 0;
    return draws;
  };
  int none = 0, drawn = 0, hidden = 0;
  auto a = run(kNoEmitter, &none), b = run(kEmitter, &drawn), c = run(kEmitterUnderNullRenderer, &hidden);
  EXPECT_GT(drawn, 50) << "the emitter did draw many random particles";
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
}

TEST_F(Particles, ShapesPlaceAndAimTheirParticles) {
  struct Case {
    ParticleShapeType type;
    const char* name;
  };
  for (Case k : {Case{ParticleShapeType::Sphere, "sphere"}, Case{ParticleShapeType::Cone, "cone"},
                 Case{ParticleShapeType::Box, "box"}}) {
    SCOPED_TRACE(k.name);
    ParticleSystem* ps = Make(0);
    ps->playOnAwake = false;
    ps->shape.shapeType = k.type;
    ps->shape.radius = 2;
    ps->shape.angle = 30;
    ps->shape.boxSize = {2, 4, 6};
    // Speed 1 makes each velocity a unit vector, so its z is the cosine of the angle to the cone's
    // axis.
    ps->startSpeed = {1, 1};
    ps->Emit(200);
    for (const auto& p : ps->particles()) {
      if (k.type == ParticleShapeType::Sphere) {
        EXPECT_LE(glm::length(p.position), 2.0001f);
        // Next to the centre the outward direction drowns in rounding, so those particles are not
        // tested for it.
        if (glm::length(p.position) > 1e-3f) {
          EXPECT_GT(glm::dot(p.velocity, p.position), 0) << "outwards";
        }
      } else if (k.type == ParticleShapeType::Cone) {
        EXPECT_NEAR(p.position.z, 0, 1e-6f);
        EXPECT_LE(glm::length(p.position), 2.0001f);
        // Rounding can push z slightly past 1, where acos would return NaN, hence the clamp.
        float fromAxis = std::acos(std::clamp(p.velocity.z, -1.f, 1.f)) * math::kRad2Deg;
        EXPECT_LE(fromAxis, 30.01f);
      } else {
        // boxSize holds full edge lengths: 2, 4 and 6 allow 1, 2 and 3 to either side of the
        // emitter.
        EXPECT_LE(std::abs(p.position.x), 1.0001f);
        EXPECT_LE(std::abs(p.position.y), 2.0001f);
        EXPECT_LE(std::abs(p.position.z), 3.0001f);
      }
    }
    Destroy(&ps->gameObject());
    w.Step();
  }
}

TEST_F(Particles, MeshSurfaceEmitsFromTheRenderersSurfaceInWorldSpace) {
  GameObject* body = GameObject::Create("Body");
  body->transform().SetPosition({5, 0, 0});
  auto* f = body->AddComponent<MeshFilter>();
  f->mesh_ = PrimitiveType::Box;
  f->size = {1, 2, 1};
  auto* mr = body->AddComponent<MeshRenderer>();
  ParticleSystem* ps = Make(0);
  ps->playOnAwake = false;
  ps->simulationSpace = ParticleSimulationSpace::World;
  ps->shape.shapeType = ParticleShapeType::MeshSurface;
  ps->shape.meshRenderer = mr;
  ps->Emit(100);
  ASSERT_EQ(ps->particleCount(), 100);
  for (const auto& p : ps->particles()) {
    Vec3 local = p.position - Vec3(5, 0, 0);
    // Each axis is divided by its half size, so the largest ratio is 1 on the surface and less
    // inside. An offset of (0.5, 0.3, 0.1) gives 1, 0.3 and 0.2, which lies on the x face.
    float onFace = std::max({std::abs(local.x) / 0.5f, std::abs(local.y) / 1.f, std::abs(local.z) / 0.5f});
    EXPECT_NEAR(onFace, 1, 1e-4f) << "on the box's surface";
  }
  // A mesh from code with broken triangles: only the sound one emits, nothing reads past the end.
  auto odd = std::make_shared<Mesh>();
  odd->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  // Over three vertices, 0-1-7 names one that does not exist, 0-0-0 has no area and 0-2-1 is
  // sound. The sound one lies in y = 0 with x + z at most 1, so a particle placed by the box's old
  // triangle areas would fail the checks below.
  odd->SetTriangles({0, 1, 7, 0, 0, 0, 0, 2, 1});
  f->SetSharedMesh(odd);
  ps->Clear();
  ps->Emit(50);
  for (const auto& p : ps->particles()) {
    Vec3 local = p.position - Vec3(5, 0, 0);
    EXPECT_NEAR(local.y, 0, 1e-5f);
    EXPECT_LE(local.x + local.z, 1.0001f);
    EXPECT_GE(std::min(local.x, local.z), -1e-5f);
  }
}

TEST_F(Particles, LocalSpaceFollowsTheEmitterWorldSpaceStaysBehind) {
  for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
    ParticleSystem* ps = Make(0);
    ps->playOnAwake = false;
    // Without a shape or speed the particle is born at the emitter's origin and stays there, so
    // its world z shows only whether it moved along with the emitter.
    ps->shape.enabled = false;
    ps->startSpeed = {0, 0};
    ps->simulationSpace = space;
    ps->Emit(1);
    ps->transform().SetPosition({0, 0, 10});
    Vec3 at = ps->WorldPosition(ps->particles()[0]);
    EXPECT_NEAR(at.z, space == ParticleSimulationSpace::Local ? 10 : 0, 1e-5f);
    Destroy(&ps->gameObject());
    w.Step();
  }
  // Gravity pulls down in world space whatever the emitter's rotation.
  ParticleSystem* ps = Make(0);
  ps->playOnAwake = false;
  ps->shape.enabled = false;
  ps->startSpeed = {0, 0};
  ps->gravityModifier = 1;
  // A quarter turn about Z lays the emitter's own Y axis along world X, so gravity applied in
  // local axes would show up in p.x. One second of fall is about 9.81 / 2 = 4.9 m.
  ps->transform().SetEulerAngles({0, 0, 90});
  ps->Emit(1);
  w.StepSeconds(1);
  Vec3 p = ps->WorldPosition(ps->particles()[0]);
  EXPECT_NEAR(p.x, 0, 1e-3f);
  EXPECT_LT(p.y, -4.5f);
}

TEST_F(Particles, SizeAndColourFollowTheirCurvesOverLife) {
  ParticleSystem* ps = Make(0, 1);
  ps->playOnAwake = false;
  ps->startSize = {2, 2};
  ps->startColor = Color(1, 0.5f, 0, 1);
  // Half way through the one-second life the curve gives 0.5, turning the start size 2 into 1.
  // Green stays 0.5 times the gradient's 1, while alpha fades from 1 to about 0.5.
  ps->sizeOverLifetime = Curve::Linear(0, 1, 1, 0);
  ps->colorOverLifetime.keys = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
  ps->Emit(1);
  w.StepSeconds(0.5);
  const auto& p = ps->particles()[0];
  EXPECT_NEAR(p.Age01(), 0.5f, 0.02f);
  EXPECT_NEAR(ps->CurrentSize(p), 1, 0.05f);
  Color c = ps->CurrentColor(p);
  EXPECT_NEAR(c.g, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 0.02f);
}

TEST(NullRenderer, KeepsEveryComponentsStateAndDrawsNothing) {
  testing::World w;
  std::string error;
  ASSERT_TRUE(InstallRender(w.runtime(), true, DisplayOptions{}, error));
  RenderSystem* rs = RenderSystem::Get();
  ASSERT_NE(rs, nullptr);
  EXPECT_FALSE(rs->HasRenderer());
  GameObject* g = GameObject::Create("Box");
  auto* f = g->AddComponent<MeshFilter>();
  f->mesh_ = PrimitiveType::Box;
  auto* mr = g->AddComponent<MeshRenderer>();
  MaterialPropertyBlock b;
  b.SetColor("_Color", Color(1, 0, 0, 1));
  mr->SetPropertyBlock(b);
  auto* ps = g->AddComponent<ParticleSystem>();
  auto* line = g->AddComponent<LineRenderer>();
  line->SetPositionCount(3);
  line->SetPosition(2, {1, 2, 3});
  GameObject::Create("Cam")->AddComponent<Camera>();
  w.Step(60);
  EXPECT_EQ(rs->stats().framesRendered, 0);
  EXPECT_EQ(ps->particleCount(), 0) << "nothing draws particles: frames leave them alone";
  // The default rate of 10 per second makes ten particles in this one second.
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 10) << "a direct call still simulates";
  EXPECT_EQ(mr->EffectiveColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(line->GetPosition(2), Vec3(1, 2, 3));
  // Four vertices for each of the box's six faces.
  EXPECT_EQ(f->sharedMesh()->vertexCount(), 24u);
  // The line and the particle system sit on the same object but are not counted in this list.
  EXPECT_EQ(RenderLists::Get().meshRenderers.items().size(), 1u);
  mr->SetEnabled(false);
  EXPECT_TRUE(RenderLists::Get().meshRenderers.items().empty());
  std::vector<uint8_t> px;
  int pw = 0, ph = 0;
  EXPECT_FALSE(rs->ReadPixels(px, pw, ph));
  EXPECT_FALSE(rs->SaveScreenshot("/nonexistent/x.png", error));
  EXPECT_NE(error.find("renderer"), std::string::npos);
}

TEST(NullRenderer, ASceneLookLeavesWithItsSceneUnlessAKeptObjectBringsOne) {
  testing::World w;
  std::string error;
  ASSERT_TRUE(InstallRender(w.runtime(), true, DisplayOptions{}, error));
  auto* env = GameObject::Create("Desert")->AddComponent<RenderEnvironment>();
  env->fogColor = Color(1, 0, 0, 1);
  env->Apply();
  EXPECT_TRUE(RenderSettings::fog);
  w.runtime().ResetActiveScene("Next");
  EXPECT_FALSE(RenderSettings::fog);
  EXPECT_EQ(RenderSettings::fogColor, Color(0.6f, 0.7f, 0.8f, 1));
  GameObject* kept = GameObject::Create("Kept Look");
  auto* snow = kept->AddComponent<RenderEnvironment>();
  snow->fogColor = Color(0.9f, 0.9f, 1, 1);
  DontDestroyOnLoad(kept);
  // Apply is not called by hand for the kept object; the reset itself has to bring its values in
  // after clearing the old scene's look.
  w.runtime().ResetActiveScene("Winter");
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_EQ(RenderSettings::fogColor, Color(0.9f, 0.9f, 1, 1));
}

}  // namespace
}  // namespace engine
