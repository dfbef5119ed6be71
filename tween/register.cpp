/*
 * Makes the tween components, the ease names and the localization table known to the content
 * registry. Small templates each add a group of fields that several tweens share, and
 * RegisterTween combines these groups per component and adds what is particular to it. The
 * templates bind members by name, so a component given a group must have all of that group's
 * members, or the code does not compile.
 */
#include "tween/register.h"

#include "engine/content/registry.h"
#include "engine/tween/ease.h"
#include "tween/text_utils.h"
#include "tween/tween_components.h"

namespace patroller {

namespace {
// Takes the names from the engine, so the values content may use follow the engine's own list.
void RegisterEase(engine::Registry& r) {
  std::vector<std::pair<std::string, engine::Ease>> values;
  // There is no upper bound here: the loop ends at the first number for which EaseName returns
  // null. The ease values must therefore run from 0 without a gap, as a gap would drop all those
  // after it.
  for (int i = 0;; ++i) {
    const char* name = engine::EaseName(static_cast<engine::Ease>(i));
    if (!name) break;
    values.emplace_back(name, static_cast<engine::Ease>(i));
  }
  r.Enum<engine::Ease>("Ease", values);
}

// Like the other group helpers, takes the builder by reference and returns it, so further fields
// can be chained on.
template <class T>
engine::TypeBuilder<T>& ExternalTime(engine::TypeBuilder<T>& b) {
  return b.Field("externalTimeIn", &T::externalTimeIn).Field("externalTimeOut", &T::externalTimeOut);
}

// Adds all three flags together; a component that has only some of them must list its own, as
// TweenOutlineWidth does.
template <class T>
engine::TypeBuilder<T>& OutFlags(engine::TypeBuilder<T>& b) {
  return b.Field("activeWhenIn", &T::activeWhenIn)
      .Field("destroyWhenOut", &T::destroyWhenOut)
      .Field("disactiveWhenOut", &T::disactiveWhenOut);
}

// Includes relative along with the three axes, so callers of this helper must not add that field
// again.
template <class T>
engine::TypeBuilder<T>& Axes(engine::TypeBuilder<T>& b) {
  return b.Field("x", &T::x).Field("y", &T::y).Field("z", &T::z).Field("relative", &T::relative);
}

// The complete registration for tweens of a single number that share the same set of fields. One
// that differs in any field needs its own block in RegisterTween.
template <class T>
void FloatWithOrigin(engine::Registry& r, const char* name) {
  auto b = r.Component<T>(name);
  RegisterTweenCore(b);
  ExternalTime(b);
  OutFlags(b);
  b.Field("relative", &T::relative).Field("multiplier", &T::multiplier).Field("ignoreTimeScale", &T::ignoreTimeScale);
}
}  // namespace

void RegisterTween(engine::Registry& r) {
  r.Asset<LocalizationTable>("LocalizationTable").Field("terms", &LocalizationTable::terms);

  RegisterEase(r);
  {
    // The helpers take the builder by non-const reference, so it is held in a named variable; the
    // braces let each component reuse the name b.
    auto b = r.Component<TweenAlpha>("TweenAlpha");
    RegisterTweenCore(b);
    OutFlags(b);
    b.Field("ignoreTimeScale", &TweenAlpha::ignoreTimeScale)
        .Field("triggerOutWhenInComplete", &TweenAlpha::triggerOutWhenInComplete)
        .Method("Switch", &TweenAlpha::Switch);
  }
  FloatWithOrigin<TweenAudioPitch>(r, "TweenAudioPitch");
  FloatWithOrigin<TweenAudioVolume>(r, "TweenAudioVolume");
  FloatWithOrigin<TweenPPVWeight>(r, "TweenPPVWeight");
  {
    auto b = r.Component<TweenColor>("TweenColor");
    RegisterTweenCore(b);
    OutFlags(b);
    // The methods are registered next to the fields so that content can refer to them by name,
    // including the two that set the end values.
    b.Field("ignoreTimeScale", &TweenColor::ignoreTimeScale)
        .Field("triggerInWhenStart", &TweenColor::triggerInWhenStart)
        .Method("Switch", &TweenColor::Switch)
        .Method("SetValueIn", &TweenColor::SetValueIn)
        .Method("SetValueOut", &TweenColor::SetValueOut);
  }
  // Does not go through RegisterTweenCore: its values, start state and control methods are all
  // bound by hand. A field added to the shared core therefore does not reach this component and
  // has to be added here as well.
  r.Component<TweenMaterial>("TweenMaterial")
      .Field("valueIn", &TweenMaterial::valueIn)
      .Field("valueOut", &TweenMaterial::valueOut)
      .Field("startState", &TweenMaterial::startState)
      .Method("In", &TweenMaterial::In)
      .Method("Out", &TweenMaterial::Out)
      .Method("ForceIn", &TweenMaterial::ForceIn)
      .Method("ForceOut", &TweenMaterial::ForceOut)
      .Method("ForceSetState", &TweenMaterial::ForceSetState)
      .Method("SetState", &TweenMaterial::SetState)
      .Method("Switch", &TweenMaterial::Switch);
  // Content selects a kind by these exact words, so a new enumerator also needs an entry here
  // before content can use it.
  r.Enum<TweenMPB::ValueType>("TweenMPB.ValueType", {{"Float", TweenMPB::ValueType::Float},
                                                     {"Color", TweenMPB::ValueType::Color},
                                                     {"Vector", TweenMPB::ValueType::Vector}});
  {
    auto b = r.Component<TweenMPB>("TweenMPB");
    RegisterTweenCore(b);
    ExternalTime(b);
    OutFlags(b);
    // Here valueType is one of the three kinds registered above.
    b.Field("ignoreTimeScale", &TweenMPB::ignoreTimeScale)
        .Field("triggerOutWhenInComplete", &TweenMPB::triggerOutWhenInComplete)
        .Field("valueType", &TweenMPB::valueType)
        .Field("valueName", &TweenMPB::valueName);
  }
  {
    auto b = r.Component<TweenOutlineWidth>("TweenOutlineWidth");
    RegisterTweenCore(b);
    ExternalTime(b);
    // Has enableWhenIn and disableWhenOut in place of activeWhenIn and destroyWhenOut, so OutFlags
    // does not fit and the flags are listed singly.
    b.Field("enableWhenIn", &TweenOutlineWidth::enableWhenIn)
        .Field("disableWhenOut", &TweenOutlineWidth::disableWhenOut)
        .Field("disactiveWhenOut", &TweenOutlineWidth::disactiveWhenOut)
        .Field("triggerOutWhenInComplete", &TweenOutlineWidth::triggerOutWhenInComplete);
  }
  {
    auto b = r.Component<TweenPosition>("TweenPosition");
    RegisterTweenCore(b);
    ExternalTime(b);
    OutFlags(b);
    Axes(b);
    b.Field("ignoreTimeScale", &TweenPosition::ignoreTimeScale);
  }
  {
    // Takes the time and axis groups but not OutFlags, so content has no flags here for what
    // happens at the end of the out tween.
    auto b = r.Component<TweenRotation>("TweenRotation");
    RegisterTweenCore(b);
    ExternalTime(b);
    Axes(b);
    b.Field("ignoreTimeScale", &TweenRotation::ignoreTimeScale);
  }
  {
    // Takes the flags and axes but not the external times, which TweenPosition and TweenRotation
    // do have.
    auto b = r.Component<TweenScale>("TweenScale");
    RegisterTweenCore(b);
    OutFlags(b);
    Axes(b);
    b.Field("ignoreTimeScale", &TweenScale::ignoreTimeScale)
        .Field("triggerOutWhenInComplete", &TweenScale::triggerOutWhenInComplete);
  }
}

}  // namespace patroller
