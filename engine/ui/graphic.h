#pragma once
#include <optional>
#include <string>

#include <glm/mat3x3.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

class Sprite;

// A piece of an atlas page as a widget draws it: uv corners (uvMin at the image's top-left),
// the image's size and 9-slice borders (left, top, right, bottom) in reference pixels.
struct UiFrame {
  int page = 0;
  Vec2 uvMin{0}, uvMax{1};
  Vec2 size{0};
  Vec4 border{0};
};

// Where a widget draws this frame: the list, the canvas scale, the object's matrix to
// screen pixels, the effective alpha, and a plain white frame for solid fills.
struct UiPaint {
  UiDrawList* list = nullptr;
  glm::mat3 toScreen{1.f};  // object's rectangle space -> screen pixels (top-left origin)
  float scale = 1;  // screen pixels per canvas unit
  float alpha = 1;
  UiFrame white;

  // uv below are the frame's own: (0, 0) its lower-left, (1, 1) its upper-right.
  // A rectangle of the object's space (y up).
  void Quad(const UiFrame& f, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& c) const;
  // Any four corners (lower-left, lower-right, upper-right, upper-left) of the object's space.
  void Quad(const UiFrame& f, const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& c) const;
  // Screen pixels (top-left origin) of a point of the object's space.
  Vec2 ToScreen(Vec2 p) const;
  // A rectangle already in screen pixels, uv in atlas units.
  void ScreenRect(int page, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& c) const;
  // The colour as the list stores it, with this paint's alpha.
  uint32_t Pack(const Color& c) const;

 private:
  mutable Color packedFor_{-1, -1, -1, -1};
  mutable uint32_t packed_ = 0;
};

// The sprite rasterised for a canvas scale into the shared atlas; false when it has nothing
// to show.
bool SpriteFrame(Sprite& sprite, float scale, UiFrame& out);

// Premultiplied RGBA8, red in the low byte.
uint32_t PackPremultiplied(const Color& c, float alpha);

// Something an interface object draws; a raycast target also takes the pointer.
class Graphic : public Component {
 public:
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool IsRaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }
  RectTransform* GetRectTransform() const { return RectTransform::Of(gameObject()); }

  // Adds the widget's quads. The colour a selectable sets on top (tint) multiplies in.
  virtual void Paint(const UiPaint& p) const = 0;
  // Name of the sprite shown, for the dump ("" when none).
  virtual std::string SpriteName() const { return ""; }
  // The string a text shows (logical order); nothing for other graphics.
  virtual std::optional<std::string> ShownText() const { return std::nullopt; }

  Color Tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }
  Color DrawColor() const;

  Color color_ = Color::White();
  bool raycastTarget_ = true;

 private:
  Color tint_ = Color::White();
};

// A sprite or a solid rectangle. Sliced keeps the sprite's borders at their size and
// stretches the middle; filled shows a part of it (fill amount) along an axis or around
// the centre.
class Image final : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  using FillOrigin = int;

  Sprite* GetSprite() const { return sprite_; }
  void SetSprite(Sprite* s) { sprite_ = s; }
  Type GetType() const { return type_; }
  void SetType(Type t) { type_ = t; }
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { fillMethod_ = m; }
  int GetFillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int o) { fillOrigin_ = o; }
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float v) { fillAmount_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  bool IsFillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool v) { fillClockwise_ = v; }
  bool IsPreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool v) { preserveAspect_ = v; }

  void Paint(const UiPaint& p) const override;
  std::string SpriteName() const override;
  // The quads for a frame inside `rect` (the object's space), without a list: tests and
  // Paint share it.
  void PaintFrame(const UiPaint& p, const UiFrame& f, const Rect& rect) const;

  Sprite* sprite_ = nullptr;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

// A label: a string in logical order, shaped in every script, in a font family and size
// (reference px), aligned and overflowing its rectangle as asked, with an optional outline
// and drop shadow. It is shaped again only when its text, style, rectangle or scale change.
class Text final : public Graphic, public ILayoutSource {
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string t);
  const std::string& FontFamily() const { return fontFamily_; }
  void SetFontFamily(std::string f);
  bool IsBold() const { return bold_; }
  void SetBold(bool b);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float s);
  TextAlign Alignment() const { return alignment_; }
  void SetAlignment(TextAlign a) { alignment_ = a; }
  TextOverflow Overflow() const { return overflow_; }
  void SetOverflow(TextOverflow o);
  const Color& OutlineColor() const { return outlineColor_; }
  void SetOutlineColor(const Color& c) { outlineColor_ = c; }
  float OutlineWidth() const { return outlineWidth_; }
  void SetOutlineWidth(float w);
  const Color& ShadowColor() const { return shadowColor_; }
  void SetShadowColor(const Color& c) { shadowColor_ = c; }
  Vec2 ShadowOffset() const { return shadowOffset_; }  // reference px, y down
  void SetShadowOffset(Vec2 o) { shadowOffset_ = o; }

  void Paint(const UiPaint& p) const override;
  std::optional<std::string> ShownText() const override { return text_; }
  // The text's size on one line per paragraph (canvas units).
  Vec2 PreferredSize() const override;
  // The latest layout drawn (screen px), for tests and carets.
  const TextLayout& LastLayout() const { return draw_.Last(); }

  std::string text_;
  std::string fontFamily_ = "Noto Sans";
  bool bold_ = false;
  float fontSize_ = 36;
  TextAlign alignment_ = TextAlign::UpperLeft;
  TextOverflow overflow_ = TextOverflow::Wrap;
  Color outlineColor_ = Color::Clear();
  float outlineWidth_ = 0;
  Color shadowColor_ = Color::Clear();
  Vec2 shadowOffset_{3, 3};

 private:
  TextStyle Style() const;
  void Changed();
  mutable TextLayouter draw_, measure_;
  mutable bool fontFailed_ = false;  // told once
};

}  // namespace engine::ui
