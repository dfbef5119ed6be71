#pragma once
// The battle HUD's small widgets: health bars over targets and for the gunship, hit
// markers, floating point labels, counters, a mission label, area markers, the tap ring,
// the coin balance and the buff icons. Looks and tweens are content.
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/tween/ease.h"
#include "engine/ui/events.h"

namespace engine::ui {
class Image;
class Slider;
class Text;
class RectTransform;
}  // namespace engine::ui

namespace patroller {

class AudioData;
class BuffData;
class TweenAlpha;
class TweenColor;
class TweenPosition;
class TweenScale;

class UIHealthBar : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> marker;
  engine::Ref<engine::ui::Slider> sliderWhite;  // trails what was just lost
  float showTime = 2;  // seconds (game time) a hit keeps it shown

  engine::ui::Slider* Slider();
  float Value() const { return value_; }
  void SetValue(float v);
  bool IsShowed() const { return isShowed_; }
  void SetIsShowed(bool b);
  float Width() const { return width_; }
  void SetWidth(float w);

  void Update() override;

 private:
  TweenAlpha* OwnAlpha();
  engine::Ref<engine::ui::Slider> slider_;
  engine::Ref<TweenAlpha> tweenAlpha_;
  float showTimer_ = 0;
  float value_ = 1;
  bool isShowed_ = false;
  float width_ = 300;
};

class UIHealthBarArea : public engine::Component {
 public:
  engine::Prefab healthBarPrefab;  // carries UIHealthBar and UISceneAnchor
  // A new bar pinned `offset` (world units) above `target`; null without a template.
  UIHealthBar* AddHealthBar(engine::Transform& target, const engine::Vec3& offset);
};

class UIHitMarker : public engine::Component {
 public:
  engine::Ref<TweenPosition> tl, tr, bl, br;
  void In();
};

class UIHitMarkerArea : public engine::Component {
 public:
  engine::Prefab hitHintPrefab;
  float minInterval = 0.08f;  // seconds of game time between two markers
  // A marker over the world point, unless one was made less than minInterval ago.
  void Add(const engine::Vec3& worldPos);
  void Update() override;

 private:
  float intervalTimer_ = 0;
};

class UIHudItem : public engine::Component {
 public:
  struct StepInfo {
    float alpha = 1;
    float scale = 1;
    engine::Vec2 offset{0};
    engine::Ease ease = engine::Ease::OutCubic;
    float time = 0.3f;
  };
  engine::Ref<engine::ui::Text> text;  // may be absent
  AudioData* audio = nullptr;
  std::vector<StepInfo> stepInfos;

  int Point() const { return point_; }
  void SetPoint(int p);
  void In();

 private:
  engine::Routine Steps();
  int point_ = 0;
};

class UIHudArea : public engine::Component {
 public:
  enum class Type { AddPoint = 0 };
  struct PrefabInfo {
    Type type = Type::AddPoint;
    engine::Prefab prefab;
  };
  std::vector<PrefabInfo> prefabInfos;
  void Add(int value, const engine::Vec3& worldPos, Type type = Type::AddPoint);
};

class UIEnemyCounter : public engine::Component {
 public:
  engine::Ref<TweenAlpha> fillRed;
  engine::Ref<engine::ui::Text> text;  // carries a TweenScale
  int Count() const { return count_; }
  // A lower count flashes; a higher one just shows.
  void SetCount(int n);

 private:
  int count_ = 0;
};

class UILifeCounter : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> text;
  engine::Ref<TweenScale> icon;
  int Count() const { return count_; }
  void SetCount(int n);

 private:
  int count_ = 0;
};

class UIMissionTarget : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> text;
  std::string mission;
  int maxAmount = 0;
  int CurAmount() const { return curAmount_; }
  // "Kill [3/10]"; the amount is capped at maxAmount.
  void SetCurAmount(int n);

 private:
  int curAmount_ = 0;
};

class UIMapArea : public engine::Component {
 public:
  int level = 0;  // the area index this marker stands for
  engine::Ref<engine::ui::Image> areaImage;
  engine::Ref<engine::ui::Text> areaText;
  void Start() override;
};

class UIClickCircle : public engine::Component {
 public:
  engine::Ref<TweenAlpha> tweenAlpha;
  engine::Ref<TweenScale> tweenScale;
  void Show();
};

// The tap ring: every press inside the area restarts the ring where it landed. It takes
// no press for itself, so the fire area below still gets it.
class UIClickCircleArea : public engine::Component {
 public:
  engine::Ref<UIClickCircle> clickCircle;
  int hapticType = 9;
  void Start() override;
  void OnDestroy() override;

 private:
  int listener_ = 0;
};

class UICoin : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> coinText;
  void Start() override;
};

class UIBuffItem : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> buffImage;
  BuffData* _buffData = nullptr;
  BuffData* buffData() const { return _buffData; }
  void SetBuffData(BuffData* buff);
};

}  // namespace patroller
