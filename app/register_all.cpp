/*
 * Ties the game to the engine: fills a content registry, puts the systems on a runtime, starts the
 * ad service and reports on a run. InstallGame may add an AutoplayBot, which GameFinished and
 * SummaryFields later look up by type on the same runtime. The game manager and the sound service
 * are reached through their global instances instead, and whatever is absent is left out of the
 * report.
 */
#include "app/register_all.h"

#include <filesystem>

#include "app/autoplay.h"
#include "app/collider_view.h"
#include "engine/physics/physics.h"
#include "app/demo.h"
#include "ads/local_ad_manager.h"
#include "ads/quill_kit_ad.h"
#include "engine/services/scheduler.h"
#include "audio/audio_center.h"
#include "audio/register.h"
#include "battle/controller_register.h"
#include "battle/game_manager.h"
#include "battle/register.h"
#include "engine/anim/animator.h"
#include "engine/content/registry.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/input/register.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/register.h"
#include "engine/content/content_system.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/rig/register.h"
#include "engine/ui/sprite.h"
#include "engine/tween/tween.h"
#include "engine/ui/register.h"
#include "fx/register.h"
#include "progression/player_manager.h"
#include "tween/register.h"
#include "ui/ui_game.h"
#include "world/register.h"
#include "world/scenery_register.h"

namespace patroller::app {

namespace {
// Developer mode: what the sound service carries into each scene (music and loops left
// sounding by the scene before show up here).
class SoundReport final : public engine::System {
 public:
  void OnSceneLoaded(engine::Scene& scene) override {
    // Without a sound service nothing is logged for the scene.
    if (AudioCenter* c = AudioCenter::instance.Get())
      engine::log::Info("Sound: entering \"{}\": {}", scene.name, c->SoundingSummary());
  }
};
}  // namespace

void RegisterAll(engine::Registry& r) {
  engine::RegisterPhysics(r);
  engine::RegisterRender(r);
  engine::ui::RegisterSprites(r);
  engine::RegisterInput(r);
  engine::RegisterInterface(r);
  engine::RegisterRig(r);
  engine::RegisterNav(r);
  engine::RegisterAnim(r);
  RegisterAudio(r);
  RegisterBattleData(r);
  RegisterTweenUtils(r);
  RegisterFx(r);
  RegisterWorld(r);
  RegisterScenery(r);
  RegisterBattleController(r);
  RegisterUi(r);
  RegisterDemo(r);
}

// Throws ContentError when the layer file exists but doesn't load; this comes before the first
// install, so the runtime is still untouched then. A missing file is passed over.
void InstallGame(engine::Runtime& rt, bool autoplay, int stages, bool showColliders) {
  // The collision matrix lives beside the layer names; a bad file is bad content.
  std::string error;
  std::string layers = engine::content::ContentSystem::Get().root() + "/settings/layers.json";
  if (std::filesystem::exists(layers) && !engine::LayerMask::Load(layers, &error))
    throw engine::content::ContentError(layers, "$", "a layer file (" + error + ")");
  engine::InstallPhysics(rt);
  engine::InstallNav(rt);
  engine::InstallTweens(rt);
  engine::services::InstallServices(rt);
  if (showColliders) {
    engine::Physics::debugView = true;
    engine::GameObject* view = engine::GameObject::Create("Collider View");
    // Keeps the view through scene changes, so one object created here serves the whole run.
    engine::DontDestroyOnLoad(view);
    view->AddComponent<ColliderView>();
  }
  if (engine::Application::isEditor) rt.AddSystem(std::make_unique<SoundReport>());
  if (autoplay) {
    engine::InputSystem* in = engine::InputSystem::Get();
    // The bot acts through scripted input, so without an input system, or with one that isn't
    // scripted, none is added even when autoplay was asked for.
    if (in && in->scripted()) rt.AddSystem(std::make_unique<AutoplayBot>(in->scripted(), stages));
  }
}

void RunStartup() {
  if (!LocalAdManager::useEditorAd) QuillKitAd::OnGameStart();
}

bool GameFinished(engine::Runtime& rt) {
  AutoplayBot* bot = rt.GetSystem<AutoplayBot>();
  // False as well when the runtime has no bot, so a run without one must end by some other rule.
  return bot && bot->Finished();
}

// Each block adds its fields only when its source exists. The leading commas mean the result must
// follow at least one field already written.
std::string SummaryFields(engine::Runtime& rt) {
  std::string out;
  if (AutoplayBot* bot = rt.GetSystem<AutoplayBot>()) {
    out += ",\"result\":\"" + bot->Result() + "\"";
    out += ",\"stages_played\":" + std::to_string(bot->StagesPlayed()) + ",\"stages_won\":" + std::to_string(bot->StagesWon());
  }
  if (GameManager* gm = GameManager::instance.Get()) {
    out += ",\"enemy_kills\":" + std::to_string(gm->EnemyKillCount());
    out += ",\"enemy_total\":" + std::to_string(gm->EnemyCount());
    out += ",\"vehicle_kills\":" + std::to_string(gm->VehicleDestroyCount());
    out += ",\"vehicle_total\":" + std::to_string(gm->VehicleCount());
    // Until an end value is set, the player's current HP is reported. OutcomeDigest in
    // app/replay.cpp puts -1 in that case, so the two can differ.
    out += ",\"hp\":" + std::to_string(gm->EndHP().value_or(PlayerManager::currentHP()));
    out += ",\"shots\":" + std::to_string(gm->shotCount);
  }
  if (AudioCenter* c = AudioCenter::instance.Get()) {
    out += ",\"music_playing\":" + std::to_string(c->MusicPlayingCount());
    out += ",\"loops_playing\":" + std::to_string(c->LoopsPlayingCount());
  }
  return out;
}
}  // namespace patroller::app
