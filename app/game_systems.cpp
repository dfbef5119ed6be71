#include "app/game_systems.h"

#include <filesystem>
#include <string>

#include "app/autoplay.h"
#include "ads/local_ad_manager.h"
#include "ads/quill_kit_ad.h"
#include "app/collider_view.h"
#include "app/stage_report.h"
#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/services/scheduler.h"
#include "engine/store/store.h"
#include "engine/tween/tween.h"
#include "ui/player_options.h"
#include "ui/service_views.h"

namespace patroller::app {

namespace {
// Developer mode: what the sound service carries into each scene (music and loops left
// sounding by the scene before show up here).
class SoundReport final : public engine::System {
 public:
  void OnSceneLoaded(engine::Scene& scene) override {
    if (AudioCenter* c = AudioCenter::instance.Get())
      engine::log::Info("Sound: entering \"{}\": {}", scene.name, c->SoundingSummary());
  }
};

// The profile's WAL is folded in at every scene switch, beside the game: no frame waits for
// it, and it never grows to the bound that would fold it in inside a battle frame.
class ProfileCheckpoints final : public engine::System {
 public:
  void OnSceneLoaded(engine::Scene&) override {
    if (engine::Store* s = engine::Store::Current()) s->RequestCheckpoint();
  }
};
}  // namespace

void InstallGame(engine::Runtime& rt, bool autoplay, int stages, bool showColliders) {
  // The collision matrix lives beside the layer names; a bad file is bad content.
  std::string error;
  std::string layers = engine::content::ContentSystem::Get().root() + "/settings/layers.json";
  if (std::filesystem::exists(layers) && !engine::LayerMask::Load(layers, &error))
    throw engine::content::ContentError(layers, "$", "a layer file (" + error + ")");
  engine::content::ContentSystem::Get().SetTemplateSource(
      [](const std::string&) { return GameManager::PlayTemplates(); });
  engine::InstallPhysics(rt);
  // Walkable areas baked beside the scenes (scripts/make-navmesh) spare a stage's first frames the build.
  engine::InstallNav(rt).SetBakedFolder(engine::content::ContentSystem::Get().root() + "/nav");
  engine::InstallTweens(rt);
  engine::services::InstallServices(rt);
  // The services close their own screens until the program says a person (or the bot) will.
  InstallServiceViews(rt, autoplay);
  if (showColliders) {
    engine::Physics::debugView = true;
    engine::GameObject* view = engine::GameObject::Create("Collider View");
    engine::DontDestroyOnLoad(view);
    view->AddComponent<ColliderView>();
  }
  rt.AddSystem(std::make_unique<ProfileCheckpoints>());
  if (engine::Application::isEditor) rt.AddSystem(std::make_unique<SoundReport>());
  // Headless runs, the bot's and replays alike, report every stage on stdout.
  if (engine::Application::isHeadless) rt.AddSystem(std::make_unique<StageReport>());
  if (autoplay) {
    engine::InputSystem* in = engine::InputSystem::Get();
    if (in && in->scripted()) rt.AddSystem(std::make_unique<AutoplayBot>(in->scripted(), stages));
  }
}

void RunStartup() {
  // The language the player chose on the settings page, unless the command line chose one.
  const std::string stored = PlayerOptions::Language();
  if (!stored.empty() && engine::Application::language == "en") PlayerOptions::SetLanguage(stored);
  if (!LocalAdManager::useEditorAd) QuillKitAd::OnGameStart();
}

void FinishStageReport(engine::Runtime& rt) {
  if (StageReport* r = rt.GetSystem<StageReport>()) r->Finish();
}

bool GameFinished(engine::Runtime& rt) {
  AutoplayBot* bot = rt.GetSystem<AutoplayBot>();
  return bot && bot->Finished();
}

}  // namespace patroller::app
