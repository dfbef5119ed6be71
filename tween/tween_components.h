#pragma once
// The tween components: each drives one property of its object between valueIn and
// valueOut through the shared core (tween_base.h). What differs per member is its target,
// its creation defaults and a few traits.
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "tween/tween_base.h"

namespace engine {
class AudioSource;
class Light;
class Outline;
class PostProcessVolume;
class Renderer;
class MeshRenderer;
}  // namespace engine

namespace patroller {

// Alpha of the object's canvas group, or else of its image's colour (colour channels kept).
class TweenAlpha : public TweenBase<float> {
 public:
  TweenAlpha();
  void Switch();

 protected:
  void Apply(const float& value) override;
  void FindTarget() override;

 private:
  engine::Ref<engine::Component> canvasGroup_;
  engine::Ref<engine::Component> image_;
};

// Members that scale or offset a float from the target's own value.
class TweenFloatWithOrigin : public TweenWithExternalTime<float> {
 public:
  bool relative = false;
  bool multiplier = false;  // origin x value; only when relative is off
  // The target's own value, captured on first use.
  float OriginValue();

 protected:
  using TweenWithExternalTime<float>::TweenWithExternalTime;
  void Apply(const float& value) override;
  virtual bool HasTarget() const = 0;
  virtual float ReadTarget() const = 0;
  virtual void WriteTarget(float v) = 0;

 private:
  float originValue_ = 0;
  bool originValueSetted_ = false;
};

class TweenAudioPitch : public TweenFloatWithOrigin {
 public:
  TweenAudioPitch();

 protected:
  void FindTarget() override;
  bool HasTarget() const override;
  float ReadTarget() const override;
  void WriteTarget(float v) override;

 private:
  engine::Ref<engine::AudioSource> audioSource_;
};

class TweenAudioVolume : public TweenFloatWithOrigin {
 public:
  TweenAudioVolume();

 protected:
  void FindTarget() override;
  bool HasTarget() const override;
  float ReadTarget() const override;
  void WriteTarget(float v) override;

 private:
  engine::Ref<engine::AudioSource> audioSource_;
};

class TweenPPVWeight : public TweenFloatWithOrigin {
 public:
  TweenPPVWeight();

 protected:
  void FindTarget() override;
  bool HasTarget() const override;
  float ReadTarget() const override;
  void WriteTarget(float v) override;

 private:
  engine::Ref<engine::PostProcessVolume> postProcessVolume_;
};

// Colour of every text, image and light on the object (each found on first use).
class TweenColor : public TweenBase<engine::Color> {
 public:
  bool triggerInWhenStart = false;
  TweenColor();
  void Switch();
  void SetValueIn() { SetValue(valueIn); }
  void SetValueOut() { SetValue(valueOut); }

 protected:
  void Apply(const engine::Color& value) override;
  void AfterStartup() override;

 private:
  engine::Ref<engine::Component> textUI_;
  engine::Ref<engine::Component> image_;
  engine::Ref<engine::Light> light_;
};

// Swaps the mesh renderer's material at once: no tween, no events.
class TweenMaterial : public engine::Component {
 public:
  engine::Material* valueIn = nullptr;
  engine::Material* valueOut = nullptr;
  bool startState = true;
  bool state = false;

  bool State() const { return state; }
  void SetState(bool value);
  void In();
  void Out();
  void ForceIn();
  void ForceOut();
  void ForceSetState(bool s);
  void Switch() { SetState(!state); }
  void Start() override;

 private:
  void Assign(bool s);
  engine::Ref<engine::Renderer> renderer_;
};

// A per-renderer material property, as a float, a colour or a vector.
class TweenMPB : public TweenWithExternalTime<engine::Vec4> {
 public:
  enum class ValueType { Float = 0, Color = 1, Vector = 2 };
  ValueType valueType = ValueType::Float;
  std::string valueName;
  TweenMPB();

 protected:
  void Apply(const engine::Vec4& value) override;
  void FindTarget() override;

 private:
  engine::Ref<engine::Renderer> renderer_;
  engine::MaterialPropertyBlock mpb_;
};

// Width of the object's outline effect; always on the game clock.
class TweenOutlineWidth : public TweenWithExternalTime<float> {
 public:
  bool enableWhenIn = true;
  bool disableWhenOut = true;
  TweenOutlineWidth();
  float OriginValue();

 protected:
  void Apply(const float& value) override;
  void ActivateForChange(bool newState) override;
  void BeforeInEvent() override;
  void AfterInEvent() override {}
  void OutFlags() override;

 private:
  engine::Outline* FindOutline();
  engine::Ref<engine::Outline> outline_;
  float originValue_ = 0;
  bool originValueSetted_ = false;
};

// Position, rotation and scale: per-axis flags and an optional offset from the origin.
class TweenPosition : public TweenWithExternalTime<engine::Vec3> {
 public:
  bool x = true, y = true, z = true;
  bool relative = false;
  TweenPosition();
  // The anchored position (x, y, 0) on an interface rectangle, else the local position,
  // captured on first use.
  engine::Vec3 OriginPos();

 protected:
  void Apply(const engine::Vec3& value) override;
  void FindTarget() override;

 private:
  engine::Vec3 ReadTarget() const;
  engine::Ref<engine::Component> rectTransform_;
  engine::Vec3 originPos_{0};
  bool originPosSetted_ = false;
};

class TweenRotation : public TweenWithExternalTime<engine::Vec3> {
 public:
  bool x = true, y = true, z = true;
  bool relative = false;
  TweenRotation();
  engine::Vec3 OriginRot();  // local Euler angles in [0, 360), captured on first use

 protected:
  void Apply(const engine::Vec3& value) override;

 private:
  engine::Vec3 originRot_{0};
  bool originRotSetted_ = false;
};

class TweenScale : public TweenBase<engine::Vec3> {
 public:
  bool x = true, y = true, z = true;
  bool relative = false;
  TweenScale();
  engine::Vec3 OriginScale();

 protected:
  void Apply(const engine::Vec3& value) override;

 private:
  engine::Vec3 originScale_{0};
  bool originScaleSetted_ = false;
};

}  // namespace patroller
