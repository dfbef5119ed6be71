/*
 * Builds the home screen's row of stage markers from the saved level position and shows the
 * level's name and number. UIHomeLevel works once, in Start: it either swaps the row for the
 * endless notice, or adds a marker per non-boss stage, pulses the current one and labels the boss
 * image. The position must therefore be loaded before Start runs.
 */
#include "ui/ui_level.h"

#include "battle/level_data.h"
#include "battle/stage_data.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_system.h"
#include "progression/level_manager.h"
#include "tween/tween_components.h"

namespace patroller {

void UILevelItem::SetIsPass(bool b) {
  if (image) image->SetSprite(b ? passSprite : noPassSprite);
}

void UIHomeLevel::Start() {
  if (!LevelManager::currentStage()) {
    // Endless play: the row gives way to the notice.
    if (auto* img = GetComponent<engine::ui::Image>()) img->SetEnabled(false);
    if (auto* row = GetComponent<engine::ui::HorizontalLayoutGroup>()) row->SetEnabled(false);
    if (auto* fit = GetComponent<engine::ui::ContentSizeFitter>()) fit->SetEnabled(false);
    if (levelsObject) levelsObject->SetActive(false);
    if (bossImageObject) bossImageObject->SetActive(false);
    if (endlessInfo) endlessInfo->SetActive(true);
    return;
  }
  LevelData* level = LevelManager::currentLevel();
  const int current = LevelManager::currentStageIndex();
  if (level && itemsTransform) {
    for (size_t i = 0; i < level->Stages.size(); ++i) {
      const StageData& st = level->Stages[i];
      // The boss has its own image, so it gets no marker. i still counts it, which keeps the
      // comparisons with the current stage index right.
      if (st.Type == StageData::StageType::boss) continue;
      const engine::Prefab& p = st.Type == StageData::StageType::reward ? rewardItem : normalItem;
      engine::GameObject* g = engine::Instantiate(p, itemsTransform.Get());
      auto* item = g ? g->GetComponent<UILevelItem>() : nullptr;
      if (!item) continue;
      item->SetIsPass(static_cast<int>(i) < current);
      if (static_cast<int>(i) == current) current_ = item;
    }
  }
  // On a boss stage no marker became current_, so nothing pulses.
  if (UILevelItem* item = current_.Get(); item && item->image) {
    // The lambdas hold a Ref, so a tween that outlives the image writes to nothing.
    engine::Ref<engine::ui::Image> img = item->image;
    pulse_ = engine::Tweens::To([img] { return img ? img->GetColor() : engine::Color::White(); },
                                [img](const engine::Color& c) {
                                  if (img) img->SetColor(c);
                                },
                                engine::Color(1, 113.f / 255.f, 0, 1), 1.f);
    // Loops without end, going back and forth between the two colours.
    pulse_.SetEase(engine::Ease::Linear).SetLoops(-1, true).SetTarget(*img.Get());
  }
  if (bossImageObject)
    if (auto* label = bossImageObject->GetComponentInChildren<engine::ui::Text>(true))
      label->SetText("Area " + std::to_string(LevelManager::currentLevelIndex() + 1));
  // The row is right in the first frame.
  if (engine::ui::UiSystem* ui = engine::ui::UiSystem::Get()) ui->ForceRebuildLayout();
}

void UILevelInfo::Show(const std::string& name, const std::string& num) {
  if (textName) textName->SetText(name);
  if (textNum) textNum->SetText(num);
  // Replays the fade on every call, even if the label is already showing.
  if (auto* a = GetComponent<TweenAlpha>()) a->ForceIn();
}

}  // namespace patroller
