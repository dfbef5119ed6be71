/*
 * Feeds queued messages through a moving stack of pooled items. Add puts a message in infos_;
 * UIPopTip::Update takes out one per addTime, fills an idle or new item and calls MoveAll, which
 * shifts the active items one entry along stepInfos. An item leaves the stack on reaching the last
 * entry or when a stay time runs out, and goes to idleItems_ for reuse. Items find their UIPopTip
 * through their parent and read its stepInfos and timeStep.
 */
#include "ui/ui_pop_tip.h"

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "tween/tween_components.h"

namespace patroller {

using engine::Vec3;

void UIPopTip::Add(PopTipType type, const PopTipValue& value) { infos_.push_back({type, value}); }

void UIPopTip::AddPureText(const std::string& text) {
  PopTipValue v;
  v.text = text;
  Add(PopTipType::PureText, v);
}

// Drops waiting and active messages; items in the idle pool are kept for later ones.
void UIPopTip::Clear() {
  for (auto& item : activeItems_)
    if (item) engine::Destroy(&item->gameObject());
  activeItems_.clear();
  infos_.clear();
}

void UIPopTip::Update() {
  if (infos_.empty()) return;
  addTimer_ += engine::Time::deltaTime;
  // The timer runs only while a message waits and restarts from 0 at each entry, so at most one
  // enters per frame. With addTime 0.15 and frames of 0.06 s, a first message enters on the third
  // frame, at 0.18 s.
  if (addTimer_ < addTime) return;
  addTimer_ = 0;
  Info info = infos_.front();
  infos_.pop_front();
  UIPopTipItem* item = nullptr;
  // A pooled reference may have lost its object, so empty ones are discarded until a live item
  // turns up.
  while (!idleItems_.empty() && !item) {
    item = idleItems_.front().Get();
    idleItems_.pop_front();
  }
  if (!item) {
    engine::GameObject* g = engine::Instantiate(popTipItemPrefab, &transform());
    item = g ? g->GetComponent<UIPopTipItem>() : nullptr;
  }
  if (!item) return;
  if (item->audioIn)
    if (AudioCenter* a = AudioCenter::Instance()) a->Play(item->audioIn);
  item->SetValue(info.value);
  item->SetType(info.type);
  // Has to come before MoveAll, which steps the new item too: it is placed at entry 0 and at once
  // starts towards entry 1.
  item->Reset();
  item->isActive = true;
  activeItems_.push_back(item);
  MoveAll();
}

void UIPopTip::MoveAll() {
  for (auto& item : activeItems_)
    if (item) item->Step();
  if (activeItems_.empty()) return;
  UIPopTipItem* oldest = activeItems_.front().Get();
  // With four entries, an item's third move brings it to step 3, and 3 + 1 equals the size, so it
  // retires here. Clearing isActive stops its stay timer.
  if (oldest && oldest->step + 1 == static_cast<int>(stepInfos.size())) {
    activeItems_.pop_front();
    oldest->isActive = false;
    idleItems_.push_back(oldest);
  }
}

void UIPopTipItem::Awake() {
  if (auto* parent = transform().parent()) popTip_ = parent->gameObject().GetComponent<UIPopTip>();
  tweenAlpha_ = GetComponent<TweenAlpha>();
  tweenScale_ = GetComponent<TweenScale>();
  tweenPosition_ = GetComponent<TweenPosition>();
}

void UIPopTipItem::SetValue(const PopTipValue& v) {
  value_ = v;
  UpdateContent();
}
void UIPopTipItem::SetType(PopTipType t) {
  type_ = t;
  UpdateContent();
}

void UIPopTipItem::UpdateContent() {
  if (!text) return;
  switch (type_) {
    case PopTipType::Level: text->SetText("LEVEL " + std::to_string(value_.level) + " STARTS"); break;
    case PopTipType::PureText: text->SetText(value_.hasText ? value_.text : ""); break;
    case PopTipType::None: break;
  }
}

void UIPopTipItem::Reset() {
  if (!popTip_ || popTip_->stepInfos.empty()) return;
  const auto& first = popTip_->stepInfos.front();
  if (tweenAlpha_) {
    tweenAlpha_->valueOut = first.alpha;
    tweenAlpha_->ForceSetState(false);
  }
  if (tweenPosition_) {
    tweenPosition_->valueOut = Vec3(first.offset, 0);
    tweenPosition_->ForceSetState(false);
  }
  if (tweenScale_) {
    tweenScale_->valueOut = Vec3(0);
    tweenScale_->ForceSetState(false);
  }
  step = 0;
}

void UIPopTipItem::Step() {
  if (!popTip_ || step + 1 >= static_cast<int>(popTip_->stepInfos.size())) return;
  const auto& a = popTip_->stepInfos[static_cast<size_t>(step)];
  const auto& b = popTip_->stepInfos[static_cast<size_t>(step) + 1];
  const float t = popTip_->timeStep;
  if (tweenAlpha_) {
    tweenAlpha_->valueOut = a.alpha, tweenAlpha_->valueIn = b.alpha, tweenAlpha_->timeIn = t;
    tweenAlpha_->ForceIn();
  }
  if (tweenPosition_) {
    tweenPosition_->valueOut = Vec3(a.offset, 0), tweenPosition_->valueIn = Vec3(b.offset, 0);
    tweenPosition_->timeIn = t;
    tweenPosition_->ForceIn();
  }
  if (tweenScale_) {
    tweenScale_->valueOut = Vec3(a.scale), tweenScale_->valueIn = Vec3(b.scale), tweenScale_->timeIn = t;
    tweenScale_->ForceIn();
  }
  ++step;
  // Each move restarts the stay, so a pushed message gets the full stayTime of its new entry.
  stayTimer_ = 0;
}

void UIPopTipItem::Out() {
  if (!popTip_ || popTip_->stepInfos.empty()) return;
  const int n = static_cast<int>(popTip_->stepInfos.size());
  const auto& cur = popTip_->stepInfos[static_cast<size_t>(std::clamp(step, 0, n - 1))];
  const float t = popTip_->timeStep;
  if (tweenAlpha_) {
    tweenAlpha_->valueIn = cur.alpha, tweenAlpha_->valueOut = 0, tweenAlpha_->timeOut = t;
    tweenAlpha_->ForceOut();
  }
  if (tweenScale_) {
    tweenScale_->valueIn = Vec3(cur.scale), tweenScale_->valueOut = Vec3(cur.scale * 0.5f), tweenScale_->timeOut = t;
    tweenScale_->ForceOut();
  }
  step = n - 2;
}

void UIPopTipItem::Update() {
  if (!isActive || !popTip_ || popTip_->stepInfos.empty()) return;
  stayTimer_ += engine::Time::deltaTime;
  const int n = static_cast<int>(popTip_->stepInfos.size());
  if (stayTimer_ > popTip_->stepInfos[static_cast<size_t>(std::clamp(step, 0, n - 1))].stayTime) {
    Out();
    // Keeps the fade from starting again every frame; the flag is set when the item is next used.
    isActive = false;
    // The oldest message retires to the pool, as the stack pops from its bottom.
    if (!popTip_->activeItems_.empty()) {
      popTip_->idleItems_.push_back(popTip_->activeItems_.front());
      popTip_->activeItems_.pop_front();
    }
  }
}

}  // namespace patroller
