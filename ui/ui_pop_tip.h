#pragma once
// Short messages that enter one per addTime and move through a fixed series of positions
// like a stack pushed upward; they fade after a stay or are pushed past the last position.
// Message items are pooled.
#include <deque>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace engine::ui {
class Text;
}

namespace patroller {

class AudioData;
class TweenAlpha;
class TweenPosition;
class TweenScale;
class UIPopTipItem;

enum class PopTipType { None = 0, PureText = 1, Level = 2 };

// What a message carries: a text, or the level number of a "LEVEL n STARTS" message.
struct PopTipValue {
  std::string text = "TEXT";
  int level = 0;
  bool hasText = true;
};

class UIPopTip : public engine::Component {
 public:
  struct StepInfo {
    float alpha = 1;
    float scale = 1;
    engine::Vec2 offset{0};
    float stayTime = 2;
  };
  struct Info {
    PopTipType type = PopTipType::None;
    PopTipValue value;
  };
  float addTime = 0.15f;  // seconds (game time) between two messages entering
  float timeStep = 0.2f;  // seconds of every move, fade and shrink
  std::vector<StepInfo> stepInfos;
  engine::Prefab popTipItemPrefab;

  void Add(PopTipType type, const PopTipValue& value);
  void AddPureText(const std::string& text = "TEXT");
  void Clear();

  const std::deque<engine::Ref<UIPopTipItem>>& ActiveItems() const { return activeItems_; }
  const std::deque<engine::Ref<UIPopTipItem>>& IdleItems() const { return idleItems_; }
  size_t Waiting() const { return infos_.size(); }

  void Update() override;

 private:
  friend class UIPopTipItem;
  void MoveAll();
  float addTimer_ = 0;
  std::deque<Info> infos_;
  std::deque<engine::Ref<UIPopTipItem>> activeItems_;
  std::deque<engine::Ref<UIPopTipItem>> idleItems_;
};

class UIPopTipItem : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> text;
  AudioData* audioIn = nullptr;
  int step = 0;
  bool isActive = false;

  virtual const PopTipValue& Value() const { return value_; }
  virtual void SetValue(const PopTipValue& v);
  virtual PopTipType Type() const { return type_; }
  virtual void SetType(PopTipType t);
  void UpdateContent();
  void Reset();
  void Step();
  void Out();

  void Awake() override;
  void Update() override;

 protected:
  PopTipValue value_;

 private:
  UIPopTip* popTip_ = nullptr;
  engine::Ref<TweenAlpha> tweenAlpha_;
  engine::Ref<TweenScale> tweenScale_;
  engine::Ref<TweenPosition> tweenPosition_;
  float stayTimer_ = 0;
  PopTipType type_ = PopTipType::None;
};

}  // namespace patroller
