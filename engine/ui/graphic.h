#pragma once
#include <optional>
#include <string>

#include <glm/mat3x3.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/rect_transform.h"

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
  float scale = 1;          // screen pixels per canvas unit
  float alpha = 1;
  UiFrame white;

  // uv below are the frame's own: (0, 0) its lower-left, (1, 1) its upper-right.
  // A rectangle of the object's space (y up).
  void Quad(const UiFrame& f, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& c) const;
  // Any four corners (lower-left, lower-right, upper-right, upper-left) of the object's space.
  void Quad(const UiFrame& f, const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& c) const;
  // Screen pixels (top-left origin) of a point of the object's space.
  Vec2 ToScreen(Vec2 p) const;
};

// What the interface needs of sprites, filled in by the sprite module when it is linked:
// the asset's name, and its frame rasterised for a canvas scale (false: nothing to show).
struct SpriteHooks {
  std::string (*name)(const Sprite&) = nullptr;
  bool (*frame)(const Sprite&, float scale, UiFrame& out) = nullptr;
};
SpriteHooks& Sprites();

// Premultiplied RGBA8, red in the low byte.
uint32_t PackPremultiplied(const Color& c, float alpha);

// Something an interface object draws; a raycast target also takes the pointer.
class Graphic : public Component {
 public:
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool IsRaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }
  RectTransform* GetRectTransform() const { return GetComponent<RectTransform>(); }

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

}  // namespace engine::ui
