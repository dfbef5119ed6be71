/*
 * Takes the boot scene on to the next one and keeps widgets pinned over world objects. Awake
 * prepares the services, Start begins loading the scene that NextScene picks, and Fill copies the
 * load's progress into the bar once per frame. UISceneAnchor works apart from this: LateUpdate
 * decides whether its widget needs placing, and UpdatePos projects the target and places it.
 */
#include "ui/ui_loading.h"

#include "ads/local_ad_manager.h"
#include "battle/game_manager.h"
#include "battle/stage_data.h"
#include "engine/content/content_system.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "progression/level_manager.h"
#include "ui/ui_game.h"

namespace patroller {

void UILoading::Awake() {
  BaseAd& ad = LocalAdManager::Instance();
  ad.Initialize();
  // The level list of this run's cohort is chosen before anything reads the stage.
  GameManager::ChooseLevelList();
  ad.LoadRemoteConfig();
}

std::string UILoading::NextScene() {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* content = rt ? rt->GetSystem<engine::content::ContentSystem>() : nullptr;
  // With no content system there is nothing to ask, so the start scene is named without a check.
  if (!content || content->SceneExists("SC Start")) return "SC Start";
  if (StageData* st = UIGame::StageToLoad()) return UIGame::SceneOf(*st);  // a reward stage's scene too
  return "SC Start";
}

void UILoading::Start() {
  op_ = engine::SceneManager::LoadSceneAsync(NextScene());
  StartRoutine(Fill());
}

engine::Routine UILoading::Fill() {
  for (;;) {
    co_await engine::EndOfFrame{};
    if (!op_ || op_->progress >= 1) co_return;
    if (bar) bar->SetFillAmount(op_->progress);
  }
}

void UISceneAnchor::LateUpdate() {
  // The flag, not the reference, records the search, so an object without a CanvasGroup is not
  // searched again every frame.
  if (!group_.looked) {
    group_.group = GetComponent<engine::ui::CanvasGroup>();
    group_.looked = true;
  }
  if (auto* g = static_cast<engine::ui::CanvasGroup*>(group_.group.Get()); g && g->IsEnabled() && g->Alpha() <= 0)
    return;
  UpdatePos();
}

void UISceneAnchor::UpdatePos() {
  if (!target) return;
  UIGame* game = UIGame::instance.Get();
  auto* rect = engine::ui::RectTransform::Of(gameObject());  // kept by the object: this runs per marker per frame
  if (!game || !rect) return;
  uiPos_ = game->WorldToCanvas(target->position() + sceneOffset) + uiOffset;
  rect->SetAnchoredPosition(uiPos_);
}

}  // namespace patroller
