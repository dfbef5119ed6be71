/*
 * Gives each tween component its defaults, its traits and the code that reads and writes its
 * target. The shared core calls FindTarget at creation and Apply for each value, so the methods
 * here mostly turn a plain value into a write on a renderer, light, audio source, outline or
 * transform. Where an offset is applied, the origin is captured once and reused, so offsets do not
 * pile up from step to step. TweenMaterial stands apart: it does not use the core and swaps a
 * pointer at once.
 */
#include "tween/tween_components.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "tween/tween_ui_targets.h"

namespace patroller {

using engine::Color;
using engine::Vec3;
using engine::Vec4;
using Order = TweenTraits::OutOrder;

namespace {
TweenTraits Guarded() {
  TweenTraits t;
  t.startGuard = true;
  return t;
}

// An axis whose flag is off keeps the current coordinate; a driven one takes the value,
// plus the origin's when relative.
Vec3 Masked(const Vec3& current, const Vec3& value, const Vec3& origin, bool x, bool y, bool z, bool relative) {
  // With current and origin both (10, 20, 30), value 5 on each axis and y off, a relative call
  // gives (15, 20, 35).
  Vec3 out = current;
  const Vec3 v = relative ? value + origin : value;
  if (x) out.x = v.x;
  if (y) out.y = v.y;
  if (z) out.z = v.z;
  return out;
}

float Wrap360(float a) {
  // fmod keeps the sign of its first argument: -90 stays -90 and then becomes 270, while 370 gives
  // 10.
  float r = std::fmod(a, 360.f);
  return r < 0 ? r + 360.f : r;
}
Vec3 Wrap360(const Vec3& e) { return {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)}; }
}  // namespace

// ---- TweenAlpha --------------------------------------------------------------------------

TweenAlpha::TweenAlpha()
    : TweenBase<float>([] {
        TweenTraits t;
        t.activateOnlyWhenIn = true;
        // The out event is raised last, so its listeners already see the object deactivated when
        // disactiveWhenOut is set.
        t.outOrder = Order::FlagsThenEvent;
        return t;
      }()) {
  valueIn = 1;
  valueOut = 0;
  timeIn = 1;
  timeOut = 1;
  startState = true;
}

void TweenAlpha::Switch() { state ? Out() : In(); }

void TweenAlpha::FindTarget() {
  canvasGroup_ = ui_targets::FindCanvasGroup(gameObject());
  image_ = ui_targets::FindImage(gameObject());
}

void TweenAlpha::Apply(const float& value) {
  if (canvasGroup_) {
    ui_targets::SetGroupAlpha(*canvasGroup_, value);
    return;
  }
  if (image_) ui_targets::SetImageAlpha(*image_, value);
}

// ---- Floats with an origin ------------------------------------------------------------

float TweenFloatWithOrigin::OriginValue() {
  // Without a target this returns 0 and leaves the flag clear, so a later call can still capture
  // the value.
  if (!originValueSetted_ && HasTarget()) {
    originValue_ = ReadTarget();
    originValueSetted_ = true;
  }
  return originValue_;
}

void TweenFloatWithOrigin::Apply(const float& value) {
  if (!HasTarget()) return;
  // Read before the first write, even when neither flag is set; captured later, it would hold a
  // tweened value. With origin 0.5 and value 1.5, relative writes 2.0 and multiplier 0.75.
  const float origin = OriginValue();
  if (relative) WriteTarget(origin + value);
  else if (multiplier) WriteTarget(origin * value);
  else WriteTarget(value);
}

TweenAudioPitch::TweenAudioPitch() : TweenFloatWithOrigin(Guarded()) {
  valueIn = 2;
  valueOut = 1;
}
void TweenAudioPitch::FindTarget() { audioSource_ = GetComponent<engine::AudioSource>(); }
bool TweenAudioPitch::HasTarget() const { return audioSource_.Get() != nullptr; }
// ReadTarget and WriteTarget do not test the reference; the base calls them only after HasTarget.
float TweenAudioPitch::ReadTarget() const { return audioSource_->pitch; }
void TweenAudioPitch::WriteTarget(float v) { audioSource_->pitch = v; }

TweenAudioVolume::TweenAudioVolume() : TweenFloatWithOrigin(Guarded()) {
  valueIn = 2;
  valueOut = 1;
}
void TweenAudioVolume::FindTarget() { audioSource_ = GetComponent<engine::AudioSource>(); }
bool TweenAudioVolume::HasTarget() const { return audioSource_.Get() != nullptr; }
float TweenAudioVolume::ReadTarget() const { return audioSource_->volume; }
void TweenAudioVolume::WriteTarget(float v) { audioSource_->volume = v; }

TweenPPVWeight::TweenPPVWeight() : TweenFloatWithOrigin(Guarded()) {
  valueIn = 1;
  valueOut = 0;
  timeIn = 1;
  timeOut = 1;
}
void TweenPPVWeight::FindTarget() { postProcessVolume_ = GetComponent<engine::PostProcessVolume>(); }
bool TweenPPVWeight::HasTarget() const { return postProcessVolume_.Get() != nullptr; }
float TweenPPVWeight::ReadTarget() const { return postProcessVolume_->weight; }
void TweenPPVWeight::WriteTarget(float v) { postProcessVolume_->weight = v; }

// ---- TweenColor --------------------------------------------------------------------------

TweenColor::TweenColor()
    : TweenBase<Color>([] {
        TweenTraits t;
        t.outOrder = Order::FlagsThenEvent;
        return t;
      }()) {
  valueIn = Color(1, 1, 1, 1);
  valueOut = Color(0.5f, 0.5f, 0.5f, 1);
  timeIn = 1;
  timeOut = 1;
  startState = true;
}

void TweenColor::Switch() { state ? Out() : In(); }

void TweenColor::Apply(const Color& value) {
  // Each target is looked up until found, then kept.
  if (!textUI_) textUI_ = ui_targets::FindText(gameObject());
  if (!image_) image_ = ui_targets::FindImage(gameObject());
  if (!light_) light_ = GetComponent<engine::Light>();
  if (textUI_) ui_targets::SetTextColor(*textUI_, value);
  if (image_) ui_targets::SetImageColor(*image_, value);
  if (light_) light_->color = value;
}

void TweenColor::AfterStartup() {
  // startState is true by default, and In returns at once when already in. ForceIn first writes
  // the out state and value, so the tween really runs.
  if (triggerInWhenStart) ForceIn();
}

// ---- TweenMaterial ---------------------------------------------------------------------

void TweenMaterial::Assign(bool s) {
  if (!renderer_) renderer_ = GetComponent<engine::Renderer>();
  if (renderer_) renderer_->sharedMaterial = s ? valueIn : valueOut;
}
void TweenMaterial::SetState(bool value) {
  if (value == state) return;
  state = value;
  Assign(value);
}
void TweenMaterial::In() { SetState(true); }
void TweenMaterial::Out() { SetState(false); }
void TweenMaterial::ForceSetState(bool s) {
  state = s;
  Assign(s);
}
void TweenMaterial::ForceIn() {
  // When already in, the out state must be written first, or SetState would see no change and
  // return.
  ForceSetState(false);
  In();
}
void TweenMaterial::ForceOut() {
  ForceSetState(true);
  Out();
}
void TweenMaterial::Start() {
  // There is no start guard here: a state set before Start is replaced by startState.
  state = startState;
  Assign(startState);
}

// ---- TweenMPB ------------------------------------------------------------------------------

TweenMPB::TweenMPB()
    : TweenWithExternalTime<Vec4>([] {
        TweenTraits t = Guarded();
        return t;
      }()) {}

void TweenMPB::FindTarget() {
  renderer_ = GetComponent<engine::Renderer>();
  // The block starts from the renderer's present overrides, so writing it back keeps them. It is
  // filled only here; overrides set on the renderer later do not reach mpb_.
  mpb_.Clear();
  if (renderer_) renderer_->GetPropertyBlock(mpb_);
}

void TweenMPB::Apply(const Vec4& value) {
  // Float uses x alone; Color and Vector both pass all four components through SetColor.
  if (valueType == ValueType::Float) mpb_.SetFloat(valueName, value.x);
  else mpb_.SetColor(valueName, Color(value.x, value.y, value.z, value.w));
  if (renderer_) renderer_->SetPropertyBlock(mpb_);
}

// ---- TweenOutlineWidth -----------------------------------------------------------------

TweenOutlineWidth::TweenOutlineWidth()
    : TweenWithExternalTime<float>([] {
        TweenTraits t = Guarded();
        t.gameClockOnly = true;
        return t;
      }()) {
  valueIn = 1;
  valueOut = 0;
}

engine::Outline* TweenOutlineWidth::FindOutline() {
  if (!outline_) outline_ = GetComponent<engine::Outline>();
  return outline_.Get();
}

float TweenOutlineWidth::OriginValue() {
  // Apply does not capture the origin, so call this before the first write to get the width the
  // outline came with.
  if (!originValueSetted_) {
    if (engine::Outline* o = FindOutline()) {
      originValue_ = o->width;
      originValueSetted_ = true;
    }
  }
  return originValue_;
}

void TweenOutlineWidth::Apply(const float& value) {
  if (engine::Outline* o = FindOutline()) o->width = value;
}

void TweenOutlineWidth::ActivateForChange(bool) {
  // Replaces the core's activation, so activeWhenIn is not read. It runs in both directions, which
  // keeps the outline enabled while an out tween plays.
  if (!enableWhenIn) return;
  if (engine::Outline* o = FindOutline()) o->SetEnabled(true);
}

void TweenOutlineWidth::BeforeInEvent() {
  // The state is already false and the out tween set up when onInComplete is raised. AfterInEvent
  // is empty in this class, so Out is not called twice.
  if (triggerOutWhenInComplete) Out();
}

void TweenOutlineWidth::OutFlags() {
  // Runs after onOutComplete; destroyWhenOut is not read here.
  if (disableWhenOut)
    if (engine::Outline* o = FindOutline()) o->SetEnabled(false);
  if (disactiveWhenOut) gameObject().SetActive(false);
}

// ---- TweenPosition ---------------------------------------------------------------------

TweenPosition::TweenPosition() : TweenWithExternalTime<Vec3>(Guarded()) {}

void TweenPosition::FindTarget() { rectTransform_ = ui_targets::FindRectTransform(gameObject()); }

Vec3 TweenPosition::ReadTarget() const {
  if (rectTransform_) return ui_targets::AnchoredPosition(*rectTransform_);
  return transform().localPosition();
}

Vec3 TweenPosition::OriginPos() {
  if (!originPosSetted_) {
    originPos_ = ReadTarget();
    originPosSetted_ = true;
  }
  return originPos_;
}

void TweenPosition::Apply(const Vec3& value) {
  // The origin is captured at the first relative Apply. Switching relative on after absolute
  // writes takes the position of that moment.
  const Vec3 origin = relative ? OriginPos() : Vec3(0);
  if (rectTransform_) {
    // Only x and y on an interface rectangle.
    Vec3 p = Masked(ui_targets::AnchoredPosition(*rectTransform_), value, origin, x, y, false, relative);
    ui_targets::SetAnchoredPosition(*rectTransform_, p);
    return;
  }
  transform().SetLocalPosition(Masked(transform().localPosition(), value, origin, x, y, z, relative));
}

// ---- TweenRotation -----------------------------------------------------------------------

TweenRotation::TweenRotation()
    : TweenWithExternalTime<Vec3>([] {
        TweenTraits t;
        // With EventOnly, destroyWhenOut and disactiveWhenOut have no effect on this member.
        t.outOrder = Order::EventOnly;
        t.completionWritesState = false;
        return t;
      }()) {
  startState = true;
}

Vec3 TweenRotation::OriginRot() {
  if (!originRotSetted_) {
    originRot_ = Wrap360(transform().localEulerAngles());
    originRotSetted_ = true;
  }
  return originRot_;
}

void TweenRotation::Apply(const Vec3& value) {
  const Vec3 origin = relative ? OriginRot() : Vec3(0);
  // Undriven axes are written back in wrapped form. The driven sum is not wrapped: origin 350 plus
  // 20 passes 370.
  const Vec3 current = Wrap360(transform().localEulerAngles());
  transform().SetLocalEulerAngles(Masked(current, value, origin, x, y, z, relative));
}

// ---- TweenScale --------------------------------------------------------------------------

TweenScale::TweenScale()
    : TweenBase<Vec3>([] {
        TweenTraits t;
        t.activateOnlyWhenIn = true;
        t.completionWritesState = false;
        // Startup runs inside Awake, so a startState or valueOut assigned after AddComponent comes
        // too late for it, and an In after creation is not overridden.
        t.startupAtCreation = true;
        return t;
      }()) {
  valueIn = Vec3(1, 1, 0);
  valueOut = Vec3(0);
}

Vec3 TweenScale::OriginScale() {
  if (!originScaleSetted_) {
    originScale_ = transform().localScale();
    originScaleSetted_ = true;
  }
  return originScale_;
}

void TweenScale::Apply(const Vec3& value) {
  const Vec3 origin = relative ? OriginScale() : Vec3(0);
  // relative adds and does not multiply: origin 2 and value 0.5 give 2.5.
  transform().SetLocalScale(Masked(transform().localScale(), value, origin, x, y, z, relative));
}

}  // namespace patroller
