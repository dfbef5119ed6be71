/*
 * Binds the interface components, with their enums and the padding struct, to the names that
 * content uses for them. RegisterInterface hands the registry a member pointer per field, so the
 * names here are the content format and renaming one breaks the content that uses it. Two generic
 * lambdas bind the members that related components share through a base class. The checks look at
 * a filled component together with its description, and report a bad value against the field's own
 * entry where they can, so that the message points at the right place.
 */
#include "engine/ui/register.h"

#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {
using namespace ui;

// Content fields are bound straight to the members, so the setters' finiteness test does not cover
// them and is repeated here. The size rule below is an addition: the setters accept a negative
// sizeDelta.
void CheckRect(RectTransform& rt, const content::Value& desc) {
  // The names and the values below are matched by index, so both lists must keep the same order.
  const char* names[] = {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"};
  const Vec2 values[] = {rt.anchorMin_, rt.anchorMax_, rt.pivot_, rt.anchoredPosition_, rt.sizeDelta_};
  // A field the description leaves out has no entry to point at, so the failure is then reported
  // on the whole description.
  for (int i = 0; i < 5; ++i)
    if (!IsValidRectValue(values[i])) (desc.Has(names[i]) ? desc.Get(names[i]) : desc).Fail("finite numbers");
  // A negative sizeDelta is legitimate between spread anchors: a parent 200 wide with anchors 0
  // and 1 and a delta of -20 gives 180. With joined anchors the span is zero and the delta is the
  // whole size, so there it must not be negative. Each axis is judged on its own.
  for (int a = 0; a < 2; ++a)
    if (rt.anchorMin_[a] == rt.anchorMax_[a] && rt.sizeDelta_[a] < 0)
      (desc.Has("sizeDelta") ? desc.Get("sizeDelta") : desc).Fail("a size of zero or more");
}

// Rejects a fitter that sizes an axis from its content while the parent's group also sets that
// axis, as the two would depend on each other. It looks at the direct parent alone, and an object
// with no parent or no group on it passes. The parent has to be attached before this runs for the
// test to see it.
void CheckFitter(ContentSizeFitter& f, const content::Value& desc) {
  GameObject* parent = f.gameObject().parent();
  auto* group = parent ? parent->GetComponent<LayoutGroup>() : nullptr;
  const char* names[] = {"horizontalFit", "verticalFit"};
  // Axis 0 is horizontal and 1 vertical, matching the order of the names. A fit on the axis the
  // group leaves alone is still allowed.
  for (int a = 0; a < 2; ++a)
    if (group && f.FitOn(a) != ContentSizeFitter::Fit::Unconstrained && group->ControlsChildSize(a))
      (desc.Has(names[a]) ? desc.Get(names[a]) : desc)
          .Fail("no fit on an axis whose size the parent's layout group sets (a layout cycle: \"" + parent->name +
                "\" sizes \"" + f.gameObject().name + "\" from its content and its content from it)");
}
}  // namespace

// Fills the registry passed in. The strings are what content writes, and a few differ from the C++
// names, so check the pairs rather than deriving one from the other.
void RegisterInterface(Registry& r) {
  r.Enum<Alignment>("Alignment", {{"UpperLeft", Alignment::UpperLeft},
                                  {"UpperCenter", Alignment::UpperCenter},
                                  {"UpperRight", Alignment::UpperRight},
                                  {"MiddleLeft", Alignment::MiddleLeft},
                                  {"MiddleCenter", Alignment::MiddleCenter},
                                  {"MiddleRight", Alignment::MiddleRight},
                                  {"LowerLeft", Alignment::LowerLeft},
                                  {"LowerCenter", Alignment::LowerCenter},
                                  {"LowerRight", Alignment::LowerRight}});
  r.Enum<TextOverflow>("TextOverflow", {{"Wrap", TextOverflow::Wrap},
                                        {"Overflow", TextOverflow::Overflow},
                                        {"Truncate", TextOverflow::Truncate},
                                        {"Shrink", TextOverflow::Shrink}});
  // Enums nested in a class are registered under one flat name, so a general one such as Type gets
  // a prefix to stay distinct.
  r.Enum<Image::Type>(
      "ImageType", {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Filled", Image::Type::Filled}});
  r.Enum<Image::FillMethod>("FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                           {"Vertical", Image::FillMethod::Vertical},
                                           {"Radial360", Image::FillMethod::Radial360}});
  r.Enum<ContentSizeFitter::Fit>("Fit", {{"Unconstrained", ContentSizeFitter::Fit::Unconstrained},
                                         {"MinSize", ContentSizeFitter::Fit::MinSize},
                                         {"PreferredSize", ContentSizeFitter::Fit::PreferredSize}});
  r.Enum<GridLayoutGroup::Constraint>("GridConstraint",
                                      {{"Flexible", GridLayoutGroup::Constraint::Flexible},
                                       {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
                                       {"FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}});
  r.Enum<Slider::Direction>("SliderDirection", {{"LeftToRight", Slider::Direction::LeftToRight},
                                                {"RightToLeft", Slider::Direction::RightToLeft},
                                                {"BottomToTop", Slider::Direction::BottomToTop},
                                                {"TopToBottom", Slider::Direction::TopToBottom}});
  // Lets the four sides be given as one value; the layout groups' padding fields below use it.
  r.Struct<Padding>("Padding")
      .Field("left", &Padding::left)
      .Field("right", &Padding::right)
      .Field("top", &Padding::top)
      .Field("bottom", &Padding::bottom);

  // CheckRect reads these same five members; a new Vec2 field here needs an entry in both of its
  // lists to be tested.
  r.Component<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin_)
      .Field("anchorMax", &RectTransform::anchorMax_)
      .Field("pivot", &RectTransform::pivot_)
      .Field("anchoredPosition", &RectTransform::anchoredPosition_)
      .Field("sizeDelta", &RectTransform::sizeDelta_)
      .Check(CheckRect);
  r.Component<Canvas>("Canvas")
      .Field("sortOrder", &Canvas::sortOrder_)
      .Field("referenceResolution", &Canvas::referenceResolution_)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight_)
      .Check([](Canvas& c, const content::Value& d) {
        Vec2 v = c.referenceResolution_;
        // Written as a negated comparison so that NaN, for which every ordering test is false,
        // fails as well. Infinity does pass the comparison, hence the separate finiteness tests.
        if (!(v.x > 0 && v.y > 0) || !std::isfinite(v.x) || !std::isfinite(v.y))
          d.Get("referenceResolution").Fail("a width and height above zero");
        // Both ends are allowed, and the negated form again turns NaN away; infinity already falls
        // outside the range.
        if (!(c.matchWidthOrHeight_ >= 0 && c.matchWidthOrHeight_ <= 1))
          d.Get("matchWidthOrHeight").Fail("a number from 0 (width) to 1 (height)");
      });
  r.Component<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha_)
      .Field("interactable", &CanvasGroup::interactable_)
      .Field("blocksPointer", &CanvasGroup::blocksPointer_);

  r.Component<LayoutElement>("LayoutElement")
      .Field("minSize", &LayoutElement::minSize_)
      .Field("preferredSize", &LayoutElement::preferredSize_)
      .Field("flexibleSize", &LayoutElement::flexibleSize_)
      .Field("ignoreLayout", &LayoutElement::ignoreLayout_);
  // Binds what the horizontal and vertical groups inherit from LinearLayoutGroup, so that a shared
  // field is added in one place. The auto parameter is needed because each component has its own
  // builder type. It returns nothing, so no further fields can be chained after a call.
  auto linear = [](auto builder) {
    using G = LinearLayoutGroup;
    builder.Field("padding", &G::padding_)
        .Field("childAlignment", &G::childAlignment_)
        .Field("spacing", &G::spacing_)
        .Field("childControlWidth", &G::childControlWidth_)
        .Field("childControlHeight", &G::childControlHeight_)
        .Field("childForceExpandWidth", &G::childForceExpandWidth_)
        .Field("childForceExpandHeight", &G::childForceExpandHeight_);
  };
  linear(r.Component<HorizontalLayoutGroup>("HorizontalLayoutGroup"));
  linear(r.Component<VerticalLayoutGroup>("VerticalLayoutGroup"));
  // The grid binds its own members instead of going through the lambda above: it has a cell size
  // and a constraint where the linear groups have the control and expand flags.
  r.Component<GridLayoutGroup>("GridLayoutGroup")
      .Field("padding", &GridLayoutGroup::padding_)
      .Field("childAlignment", &GridLayoutGroup::childAlignment_)
      .Field("cellSize", &GridLayoutGroup::cellSize_)
      .Field("spacing", &GridLayoutGroup::spacing_)
      .Field("constraint", &GridLayoutGroup::constraint_)
      .Field("constraintCount", &GridLayoutGroup::constraintCount_);
  // CheckFitter depends on the parent object too, so whether a fitter is accepted can change with
  // where it is placed.
  r.Component<ContentSizeFitter>("ContentSizeFitter")
      .Field("horizontalFit", &ContentSizeFitter::horizontalFit_)
      .Field("verticalFit", &ContentSizeFitter::verticalFit_)
      .Check(CheckFitter);
  // Has no fields to set; registering it is what makes the name available to content.
  r.Component<RectMask>("RectMask");
  r.Component<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content_)
      .Field("viewport", &ScrollRect::viewport_)
      .Field("horizontal", &ScrollRect::horizontal_)
      .Field("vertical", &ScrollRect::vertical_)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity_);

  // The content name imageType stands for the member type_, so the two do not match as the other
  // pairs here do.
  r.Component<Image>("Image")
      .Field("color", &Image::color_)
      .Field("raycastTarget", &Image::raycastTarget_)
      .Field("imageType", &Image::type_)
      .Field("fillMethod", &Image::fillMethod_)
      .Field("fillOrigin", &Image::fillOrigin_)
      .Field("fillAmount", &Image::fillAmount_)
      .Field("fillClockwise", &Image::fillClockwise_)
      .Field("preserveAspect", &Image::preserveAspect_)
      .Field("sprite", &Image::sprite_);
  r.Component<Text>("Text")
      .Field("color", &Text::color_)
      .Field("raycastTarget", &Text::raycastTarget_)
      .Field("text", &Text::text_)
      .Field("fontFamily", &Text::fontFamily_)
      .Field("bold", &Text::bold_)
      .Field("fontSize", &Text::fontSize_, 0.f, 1000.f)  // glyphs are rasterised at this size
      .Field("alignment", &Text::alignment_)
      .Field("overflow", &Text::overflow_)
      .Field("outlineColor", &Text::outlineColor_)
      .Field("outlineWidth", &Text::outlineWidth_, 0.f, 64.f)
      .Field("shadowColor", &Text::shadowColor_)
      .Field("shadowOffset", &Text::shadowOffset_)
      .Check([](Text& t, const content::Value& d) {
        // The default family is tested too when content names none, in which case the failure is
        // reported on the whole description.
        if (!FontLibrary::HasFamily(t.fontFamily_))
          (d.Has("fontFamily") ? d.Get("fontFamily") : d)
              .Fail("an installed font family (\"" + t.fontFamily_ + "\" is not installed)");
        // The range given to the field starts at 0, but a size of exactly 0 is turned down here.
        // The negated comparison also catches NaN.
        if (!(t.fontSize_ > 0) || !std::isfinite(t.fontSize_)) d.Get("fontSize").Fail("a size above zero");
        // Zero is a valid width, unlike for the font size; negative values and NaN fail.
        if (!(t.outlineWidth_ >= 0)) d.Get("outlineWidth").Fail("a width of zero or more");
      });

  // Binds the fields that the button, toggle, slider and dropdown share through Selectable. Unlike
  // the layout lambda it returns the builder, so each caller can go on chaining its own fields.
  auto selectable = [](auto builder) {
    using S = Selectable;
    builder.Field("interactable", &S::interactable_)
        .Field("targetGraphic", &S::targetGraphic_)
        .Field("normalColor", &S::normalColor_)
        .Field("highlightedColor", &S::highlightedColor_)
        .Field("pressedColor", &S::pressedColor_)
        .Field("disabledColor", &S::disabledColor_);
    return builder;
  };
  selectable(r.Component<Button>("Button")).Field("onClick", &Button::onClick_);
  selectable(r.Component<Toggle>("Toggle"))
      .Field("isOn", &Toggle::isOn_)
      .Field("graphic", &Toggle::graphic_)
      .Field("onValueChanged", &Toggle::onValueChanged_);
  // SetValue is registered as a method beside the plain value field: the field writes value_
  // directly, while the method goes through the slider's own code.
  selectable(r.Component<Slider>("Slider"))
      .Field("value", &Slider::value_)
      .Field("minValue", &Slider::minValue_)
      .Field("maxValue", &Slider::maxValue_)
      .Field("wholeNumbers", &Slider::wholeNumbers_)
      .Field("fillRect", &Slider::fillRect_)
      .Field("direction", &Slider::direction_)
      .Method("SetValue", &Slider::SetValue);
  selectable(r.Component<Dropdown>("Dropdown"))
      .Field("options", &Dropdown::options_)
      .Field("value", &Dropdown::value_)
      .Field("captionText", &Dropdown::captionText_)
      .Field("listSprite", &Dropdown::listSprite_)
      .Field("itemSprite", &Dropdown::itemSprite_)
      .Field("itemHeight", &Dropdown::itemHeight_)
      .Field("listColor", &Dropdown::listColor_)
      .Field("itemColor", &Dropdown::itemColor_)
      .Field("onValueChanged", &Dropdown::onValueChanged_)
      .Method("Show", &Dropdown::Show)
      .Method("Hide", &Dropdown::Hide)
      .Check([](Dropdown& d, const content::Value& v) {
        // Negated so that NaN is refused along with zero and negative heights.
        if (!(d.itemHeight_ > 0)) v.Get("itemHeight").Fail("a height above zero");
        // With three options the index may be 0, 1 or 2. An empty list accepts any value, and
        // testing for it first also keeps size() - 1 in the message from wrapping round. The cast
        // makes the comparison signed, to match value_.
        if (!d.options_.empty() && (d.value_ < 0 || d.value_ >= static_cast<int>(d.options_.size())))
          v.Get("value").Fail("an option index from 0 to " + std::to_string(d.options_.size() - 1));
      });
  // These members carry no trailing underscore, so the content names and the C++ names are
  // identical.
  r.Component<PointerEvents>("PointerEvents")
      .Field("onDown", &PointerEvents::onDown)
      .Field("onUp", &PointerEvents::onUp)
      .Field("onClick", &PointerEvents::onClick)
      .Field("onEnter", &PointerEvents::onEnter)
      .Field("onExit", &PointerEvents::onExit)
      .Field("onDrag", &PointerEvents::onDrag);
}

}  // namespace engine
