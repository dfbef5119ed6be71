/*
 * Drives the small battle widgets: callers hand over a value or a world position, and the widgets
 * write it to optional text, slider or rectangle references and start tweens that draw the eye to
 * the change. The areas that spawn things instantiate a template under their own transform and
 * place the copy through UIGame's world-to-canvas mapping or a scene anchor. The health, enemy and
 * life setters compare the new value with the stored one before replacing it, which is how a loss
 * gets its effect. Bar hiding and marker spacing count game time, while floating labels wait in
 * real time.
 */
#include "ui/ui_hud.h"

#include <algorithm>

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "battle/buff_data.h"
#include "battle/haptic_center.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/rx/subscription.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "tween/tween_components.h"
#include "ui/ui_game.h"
#include "ui/ui_loading.h"

namespace patroller {

using engine::Vec2;
using engine::Vec3;

// ---- Health bars -------------------------------------------------------------------------

engine::ui::Slider* UIHealthBar::Slider() {
  if (!slider_) slider_ = GetComponent<engine::ui::Slider>();
  return slider_.Get();
}

TweenAlpha* UIHealthBar::OwnAlpha() {
  if (!tweenAlpha_) tweenAlpha_ = GetComponent<TweenAlpha>();
  return tweenAlpha_.Get();
}

// value_ still holds the old value during the first two blocks, so it must be replaced only after
// them. A drop from 1 to 0.4 leaves the trail at 1 and the main slider at 0.4.
void UIHealthBar::SetValue(float v) {
  // The white trail shows what was just lost.
  if (sliderWhite) {
    sliderWhite->SetValue(value_);
    if (auto* a = sliderWhite->GetComponent<TweenAlpha>()) a->ForceIn();
  }
  // Only a loss replays the marker; a rise or an equal value leaves it alone.
  if (v < value_ && marker) {
    if (auto* s = marker->GetComponent<TweenScale>()) s->ForceIn();
    if (auto* c = marker->GetComponent<TweenColor>()) c->ForceIn();
  }
  value_ = std::clamp(v, 0.f, 1.f);
  if (auto* s = Slider()) s->SetValue(v);
}

// Restarts the countdown even when the bar is already up, so repeated hits extend it: shown at 0 s
// and again at 1.5 s with showTime 2, it hides at about 3.5 s.
void UIHealthBar::SetIsShowed(bool b) {
  showTimer_ = 0;
  isShowed_ = b;
  if (TweenAlpha* a = OwnAlpha()) a->SetState(b);
}

void UIHealthBar::SetWidth(float w) {
  width_ = w;
  if (auto* rt = GetComponent<engine::ui::RectTransform>()) rt->SetSizeDelta({w, 35});
}

void UIHealthBar::Update() {
  if (!isShowed_) return;
  showTimer_ += engine::Time::deltaTime;
  if (showTimer_ > showTime) {
    showTimer_ = 0;
    SetIsShowed(false);
  }
}

UIHealthBar* UIHealthBarArea::AddHealthBar(engine::Transform& target, const Vec3& offset) {
  engine::GameObject* g = engine::Instantiate(healthBarPrefab, &transform());
  if (!g) return nullptr;
  if (auto* anchor = g->GetComponent<UISceneAnchor>()) {
    anchor->target = &target;
    anchor->sceneOffset = offset;
    // Places the new bar at once instead of leaving it where the template put it until a later
    // update.
    anchor->UpdatePos();
  }
  return g->GetComponent<UIHealthBar>();
}

// ---- Hit markers ---------------------------------------------------------------------------

void UIHitMarker::In() {
  if (auto* a = GetComponent<TweenAlpha>()) a->In();
  for (auto* corner : {tl.Get(), tr.Get(), bl.Get(), br.Get()})
    if (corner) corner->ForceOut();
}

void UIHitMarkerArea::Update() {
  // Counting stops once minInterval is reached, so a long quiet spell earns one marker and not a
  // burst. The timer starts at 0, so calls during the first interval are dropped too.
  if (intervalTimer_ < minInterval) intervalTimer_ += engine::Time::deltaTime;
}

void UIHitMarkerArea::Add(const Vec3& worldPos) {
  if (intervalTimer_ < minInterval) return;
  intervalTimer_ = 0;
  engine::GameObject* g = engine::Instantiate(hitHintPrefab, &transform());
  if (!g) return;
  if (auto* rt = g->GetComponent<engine::ui::RectTransform>())
    if (UIGame* game = UIGame::instance.Get()) rt->SetAnchoredPosition(game->WorldToCanvas(worldPos));
  if (auto* m = g->GetComponent<UIHitMarker>()) m->In();
}

// ---- Floating labels -------------------------------------------------------------------

void UIHudItem::SetPoint(int p) {
  point_ = p;
  if (text) text->SetText("+ " + std::to_string(p));
}

void UIHudItem::In() {
  if (audio)
    if (AudioCenter* a = AudioCenter::Instance()) a->Play(audio);
  StartRoutine(Steps());
}

// Walks the steps in neighbouring pairs, tweening from one to the next with the time and ease of
// the earlier. Three steps of 0.3 s make two moves, so the label lives about 0.6 s and the last
// step's time goes unused. With fewer than two steps it is destroyed without a wait.
engine::Routine UIHudItem::Steps() {
  auto* alpha = GetComponent<TweenAlpha>();
  auto* scale = GetComponent<TweenScale>();
  auto* pos = GetComponent<TweenPosition>();
  // Adding 1 on the left keeps an empty list out of the loop; size() - 1 would wrap around to a
  // huge number.
  for (size_t i = 0; i + 1 < stepInfos.size(); ++i) {
    const StepInfo& a = stepInfos[i];
    const StepInfo& b = stepInfos[i + 1];
    if (alpha) {
      alpha->valueOut = a.alpha, alpha->valueIn = b.alpha, alpha->timeIn = a.time, alpha->easeIn = a.ease;
      alpha->ForceIn();
    }
    if (pos) {
      pos->valueOut = Vec3(a.offset, 0), pos->valueIn = Vec3(b.offset, 0), pos->timeIn = a.time, pos->easeIn = a.ease;
      pos->ForceIn();
    }
    if (scale) {
      scale->valueOut = Vec3(a.scale), scale->valueIn = Vec3(b.scale), scale->timeIn = a.time, scale->easeIn = a.ease;
      scale->ForceIn();
    }
    // The tweens above are only started, so this wait keeps the next pair from overwriting them
    // early. Being real time, it is not stretched when the game slows down.
    co_await engine::WaitSecondsRealtime(a.time);
  }
  engine::Destroy(&gameObject());
}

void UIHudArea::Add(int value, const Vec3& worldPos, Type type) {
  auto it =
      std::find_if(prefabInfos.begin(), prefabInfos.end(), [type](const PrefabInfo& p) { return p.type == type; });
  // A type with no entry, or one with an empty template, shows nothing.
  if (it == prefabInfos.end() || !it->prefab) return;
  engine::GameObject* g = engine::Instantiate(it->prefab, &transform());
  if (!g) return;
  auto* item = g->GetComponent<UIHudItem>();
  if (item) item->SetPoint(value);
  if (auto* rt = g->GetComponent<engine::ui::RectTransform>())
    if (UIGame* game = UIGame::instance.Get())
      rt->SetAnchoredPosition(game->WorldToCanvas(Vec3(worldPos.x, worldPos.y, 0)));
  if (item) item->In();
}

// ---- Counters and labels ----------------------------------------------------------------

void UIEnemyCounter::SetCount(int n) {
  if (n < count_) {
    if (fillRed) {
      // Putting the tween back to its out state first lets In play from the start on every drop,
      // even in the middle of an earlier flash.
      fillRed->ForceSetState(false);
      fillRed->In();
    }
    if (text)
      if (auto* s = text->GetComponent<TweenScale>()) {
        s->ForceSetState(false);
        s->In();
      }
  }
  count_ = n;
  if (text) text->SetText(std::to_string(n));
}

void UILifeCounter::SetCount(int n) {
  if (n < count_ && icon) icon->ForceIn();
  count_ = n;
  if (text) text->SetText(std::to_string(n));
}

void UIMissionTarget::SetCurAmount(int n) {
  // Caps from above only, so maxAmount must be set before the call: 14 against a maximum of 10 is
  // stored and shown as 10.
  curAmount_ = std::min(n, maxAmount);
  if (text) text->SetText(mission + " [" + std::to_string(curAmount_) + "/" + std::to_string(maxAmount) + "]");
}

// Reads the current level once, so the level field must be set before Start runs. Areas still
// ahead match neither branch and keep their authored colours.
void UIMapArea::Start() {
  const int current = LevelManager::currentLevelIndex();
  constexpr float kImageAlpha = 100.f / 255.f;
  if (level == current) {
    if (areaText) areaText->SetColor(engine::Color(1, 0, 0, 1));
    if (areaImage) areaImage->SetColor(engine::Color(1, 0, 0, kImageAlpha));
  } else if (level < current) {
    if (areaText) areaText->SetColor(engine::Color(0, 1, 0, 1));
    if (areaImage) areaImage->SetColor(engine::Color(0, 1, 0, kImageAlpha));
  }
}

// ---- Tap ring ------------------------------------------------------------------------------

void UIClickCircle::Show() {
  if (tweenAlpha) {
    tweenAlpha->ForceSetState(false);
    tweenAlpha->In();
  }
  if (tweenScale) {
    tweenScale->ForceSetState(false);
    tweenScale->In();
  }
}

void UIClickCircleArea::Start() {
  engine::ui::UiSystem* ui = engine::ui::UiSystem::Get();
  if (!ui) return;
  // The listener captures a Ref and not a raw pointer, so a call made after this object is gone
  // stops at the first check.
  engine::Ref<UIClickCircleArea> self(this);
  listener_ = ui->AddPressListener([self](const engine::ui::PointerEventData& d) {
    if (!self || !self->gameObject().IsActiveInHierarchy()) return;
    auto* rt = self->GetComponent<engine::ui::RectTransform>();
    if (!rt || !rt->ContainsScreenPoint(d.screenPosition)) return;
    if (UIClickCircle* ring = self->clickCircle.Get()) {
      if (auto* ringRect = ring->GetComponent<engine::ui::RectTransform>()) {
        // The press in the area's own space: its screen rectangle mapped to canvas units.
        engine::ui::Rect screen = rt->ScreenRect();
        engine::ui::Rect local = rt->LocalRect();
        // t is the press as a fraction of the area, with a floor on the size against division by
        // zero. Screen y grows downwards and local y upwards, hence the subtraction below: in a
        // 1080 by 1920 area pivoted at its centre, a press at (810, 480) gives t (0.75, 0.25) and
        // p (270, 480).
        Vec2 t = (d.screenPosition - screen.min) / glm::max(screen.Size(), Vec2(1e-3f));
        Vec2 p(local.min.x + t.x * local.Size().x, local.max.y - t.y * local.Size().y);
        ringRect->SetAnchoredPosition(p);
      }
      ring->Show();
    }
    // Stands outside the ring check, so a press in the area triggers the haptic even with no ring
    // set.
    if (HapticCenter* h = HapticCenter::Instance()) h->Trigger(self->hapticType);
  });
}

void UIClickCircleArea::OnDestroy() {
  // listener_ stays 0 when Start found no UI system, and then there is nothing to remove.
  if (engine::ui::UiSystem* ui = engine::ui::UiSystem::Get(); ui && listener_) ui->RemovePressListener(listener_);
}

// ---- Coins and buffs -----------------------------------------------------------------------

void UICoin::Start() {
  // Fills the label from the present balance; the subscription below handles later changes and is
  // tied to this game object.
  if (coinText) coinText->SetText(std::to_string(PlayerManager::coin()));
  engine::Ref<UICoin> self(this);
  PlayerManager::coinSubject()
      .Subscribe([self](int c) {
        if (self && self->coinText) self->coinText->SetText(std::to_string(c));
      })
      .AddTo(gameObject());
}

void UIBuffItem::SetBuffData(BuffData* buff) {
  _buffData = buff;
  if (buffImage && buff) buffImage->SetSprite(buff->sprite);
}

}  // namespace patroller
