/*
 * Turns images and labels into coloured quads on a draw list. Image::Paint chooses an atlas frame
 * and PaintFrame cuts it into pieces for UiPaint::Quad, which maps them from the object's y-up
 * space to screen pixels. Text::Paint asks its layouter for glyph boxes, places them in screen
 * pixels and passes them to ScreenRect. Both ways go through UiPaint::Pack, which applies the
 * paint's alpha to the colour.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/font_library.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

uint32_t PackPremultiplied(const Color& c, float alpha) {
  float a = std::clamp(c.a * alpha, 0.f, 1.f);
  auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return q(c.r * a) | q(c.g * a) << 8 | q(c.b * a) << 16 | q(a) << 24;
}

Vec2 UiPaint::ToScreen(Vec2 p) const {
  glm::vec3 s = toScreen * glm::vec3(p, 1);
  return {s.x, s.y};
}

void UiPaint::Quad(const UiFrame& f, const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& c) const {
  if (!list) return;
  uint32_t packed = Pack(c);
  if ((packed >> 24) == 0) return;  // fully transparent: nothing to see
  // The draw list wants top-left, top-right, bottom-right, bottom-left.
  const int order[4] = {3, 2, 1, 0};
  // Corners arrive lower-left first and are taken in reverse, 3 to 0, to get the list's order. v
  // runs up here but down in the atlas, so it is flipped: v = 0 reads uvMax.y and v = 1 reads
  // uvMin.y.
  glm::vec2 pos[4], tex[4];
  for (int i = 0; i < 4; ++i) {
    const int k = order[i];
    pos[i] = ToScreen(p[k]);
    tex[i] = {f.uvMin.x + (f.uvMax.x - f.uvMin.x) * uv[k].x, f.uvMax.y + (f.uvMin.y - f.uvMax.y) * uv[k].y};
  }
  list->AddQuad(f.page, pos, tex, packed);
}

// The cache compares the colour alone, so alpha has to be set before the first Pack on a paint and
// left alone after. The start value of -1 matches no ordinary colour.
uint32_t UiPaint::Pack(const Color& c) const {
  // A widget draws many quads in one colour: pack it once.
  if (!(c == packedFor_)) {
    packedFor_ = c;
    packed_ = PackPremultiplied(c, alpha);
  }
  return packed_;
}

void UiPaint::ScreenRect(int page, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& c) const {
  if (!list) return;
  uint32_t packed = Pack(c);
  if ((packed >> 24) == 0) return;
  list->AddRect(page, min, max, uvMin, uvMax, packed);
}

void UiPaint::Quad(const UiFrame& f, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Color& c) const {
  const Vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const Vec2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  Quad(f, p, uv, c);
}

Color Graphic::DrawColor() const {
  return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

// ---- Image -----------------------------------------------------------------------------------

bool SpriteFrame(Sprite& sprite, float scale, UiFrame& out) {
  AtlasRegion r = sprite.Region(scale);
  if (r.size.x <= 0 || r.size.y <= 0) return false;
  out.page = r.page;
  out.uvMin = r.uvMin;
  out.uvMax = r.uvMax;
  out.size = sprite.Size();
  out.border = sprite.border;
  return true;
}

std::string Image::SpriteName() const { return sprite_ ? sprite_->name : ""; }

void Image::Paint(const UiPaint& p) const {
  RectTransform* rt = GetRectTransform();
  if (!rt) return;
  UiFrame f = p.white;
  if (sprite_) {
    if (!SpriteFrame(*sprite_, p.scale, f)) return;
  } else {
    // With a border of zero a sliced fill collapses to the centre quad, and with the rectangle's
    // own size preserveAspect changes nothing.
    f.border = Vec4(0);
    f.size = rt->LocalRect().Size();
  }
  PaintFrame(p, f, rt->LocalRect());
}

namespace {
// The point where a ray from the rectangle's centre at `angle` (radians, 0 = right,
// counter-clockwise) leaves the rectangle.
Vec2 RectEdge(const Rect& r, float angle) {
  Vec2 c = r.Center(), h = r.Size() * 0.5f;
  Vec2 d(std::cos(angle), std::sin(angle));
  // Distances along the ray to a vertical and a horizontal side; the nearer one is where it
  // leaves. A near-zero component gets 1e30 instead of a division. With half size (50, 20), angle
  // 0 gives 50, the middle of the right side.
  float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e30f;
  float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}
}  // namespace

void Image::PaintFrame(const UiPaint& p, const UiFrame& f, const Rect& rectIn) const {
  const Color col = DrawColor();
  Rect r = rectIn;
  if (preserveAspect_ && type_ != Type::Sliced && f.size.x > 0 && f.size.y > 0) {
    // The largest box of the sprite's proportions inside the rectangle, centred.
    Vec2 s = r.Size();
    float k = std::min(s.x / f.size.x, s.y / f.size.y);
    Vec2 fit = f.size * k, c = r.Center();
    r = {c - fit * 0.5f, c + fit * 0.5f};
  }
  const Vec2 size = r.Size();
  if (size.x <= 0 || size.y <= 0) return;
  switch (type_) {
    case Type::Simple: p.Quad(f, r.min, r.max, Vec2(0), Vec2(1), col); return;
    case Type::Sliced: {
      // Borders keep their size (shrunk together when the rectangle is too small for them).
      float l = f.border.x, t = f.border.y, rr = f.border.z, b = f.border.w;
      // Borders of 30 and 30 in a width of 40 give kx = 2/3, so 20 each and nothing left for the
      // middle. The uvs below still use the full borders, so the artwork is squeezed, not cropped.
      float kx = l + rr > size.x ? size.x / (l + rr) : 1.f, ky = t + b > size.y ? size.y / (t + b) : 1.f;
      const float xs[4] = {r.min.x, r.min.x + l * kx, r.max.x - rr * kx, r.max.x};
      const float ys[4] = {r.min.y, r.min.y + b * ky, r.max.y - t * ky, r.max.y};
      const Vec2 fs = glm::max(f.size, Vec2(1e-6f));
      const float us[4] = {0, l / fs.x, 1 - rr / fs.x, 1};
      const float vs[4] = {0, b / fs.y, 1 - t / fs.y, 1};
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
          p.Quad(f, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, col);
        }
      return;
    }
    case Type::Filled: break;
  }
  const float amount = std::clamp(fillAmount_, 0.f, 1.f);
  if (amount <= 0) return;
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    const int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
    Vec2 mn = r.min, mx = r.max, uvMin(0), uvMax(1);
    // Position and uv are cut alike, so the sprite is revealed, not squashed: width 200 at 0.25
    // shows 50 units with u from 0 to 0.25. An origin other than 0 counts as the far side.
    if (fillOrigin_ == 0) {
      mx[axis] = r.min[axis] + size[axis] * amount;
      uvMax[axis] = amount;
    } else {
      mn[axis] = r.max[axis] - size[axis] * amount;
      uvMin[axis] = 1 - amount;
    }
    p.Quad(f, mn, mx, uvMin, uvMax, col);
    return;
  }
  // Radial: a fan from the centre, swept from the origin side, one triangle per corner passed.
  constexpr float kPi = 3.14159265358979f;
  const float origins[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
  const float start = origins[std::clamp(fillOrigin_, 0, 3)];
  const float dir = fillClockwise_ ? -1.f : 1.f;
  const float sweep = amount * 2 * kPi;
  // Angles where the fan is split. A triangle spanning a corner would cut it off, so corners
  // inside the sweep become cuts. For a square from the bottom, clockwise, at 0.5: the sweep is
  // pi, the left corners lie at pi/4 and 3pi/4, and three triangles cover the left half.
  std::vector<float> cuts{0};
  // Corner angles relative to the start, in sweep direction.
  for (int i = 0; i < 4; ++i) {
    Vec2 corner((i == 0 || i == 3) ? r.max.x : r.min.x, i < 2 ? r.max.y : r.min.y);
    Vec2 d = corner - r.Center();
    float a = std::atan2(d.y, d.x);
    // (a - start) * dir is at least -2 pi, so adding 4 pi keeps fmod's result from going negative.
    float rel = std::fmod((a - start) * dir + 4 * kPi, 2 * kPi);
    if (rel > 0 && rel < sweep) cuts.push_back(rel);
  }
  cuts.push_back(sweep);
  std::sort(cuts.begin(), cuts.end());
  const Vec2 c = r.Center();
  auto uvOf = [&](Vec2 q) { return (q - r.min) / size; };
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i + 1] - cuts[i] <= 1e-6f) continue;
    Vec2 a = RectEdge(r, start + dir * cuts[i]), b = RectEdge(r, start + dir * cuts[i + 1]);
    // Counter-clockwise winding is not needed (no culling); a degenerate fourth corner
    // turns the quad into one triangle.
    const Vec2 pts[4] = {c, a, b, b};
    const Vec2 uv[4] = {uvOf(c), uvOf(a), uvOf(b), uvOf(b)};
    p.Quad(f, pts, uv, col);
  }
}

// ---- Text -------------------------------------------------------------------------------------

void Text::Changed() {
  if (auto* rt = GetComponent<RectTransform>()) rt->MarkDirty();
}
void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  Changed();
}
void Text::SetFontFamily(std::string f) {
  if (f == fontFamily_) return;
  fontFamily_ = std::move(f);
  fontFailed_ = false;
  Changed();
}
void Text::SetBold(bool b) {
  if (b == bold_) return;
  bold_ = b;
  Changed();
}
void Text::SetFontSize(float s) {
  if (!std::isfinite(s) || s <= 0 || s == fontSize_) return;
  fontSize_ = s;
  Changed();
}
void Text::SetOverflow(TextOverflow o) {
  if (o == overflow_) return;
  overflow_ = o;
  Changed();
}
void Text::SetOutlineWidth(float w) {
  if (!std::isfinite(w) || w < 0) return;
  outlineWidth_ = w;
}

TextStyle Text::Style() const {
  TextStyle s;
  s.family = fontFamily_;
  s.bold = bold_;
  s.size = fontSize_;
  s.outline = outlineColor_.a > 0 ? outlineWidth_ : 0;
  return s;
}

// Measures in a box 1e6 wide with Overflow in place of the text's own mode, so the rectangle does
// not wrap it. Using measure_ leaves the layout that LastLayout returns undisturbed. A missing
// font gives zero size.
Vec2 Text::PreferredSize() const {
  if (text_.empty()) return Vec2(0);
  try {
    // At the reference scale screen px are canvas units.
    const TextLayout& l = measure_.Layout(text_, Style(), Vec2(1e6f), TextAlign::UpperLeft, TextOverflow::Overflow, 1);
    return l.size;
  } catch (const FontError& e) {
    if (!fontFailed_) log::Error("Text \"{}\": {}", name(), e.what());
    fontFailed_ = true;
    return Vec2(0);
  }
}

void Text::Paint(const UiPaint& p) const {
  RectTransform* rt = GetRectTransform();
  if (!rt || text_.empty()) return;
  const Rect r = rt->LocalRect();
  // The box on screen: its upper-left corner, its size scaled as the object is.
  const Vec2 tl = p.ToScreen({r.min.x, r.max.y});
  // Measuring between mapped corners keeps the size right when the object is rotated. A rectangle
  // 100 wide that covers 150 px gives scale 1.5, so glyphs are laid out at their final size
  // instead of being stretched.
  const Vec2 tr = p.ToScreen(r.max), bl = p.ToScreen(r.min);
  const Vec2 box(glm::distance(tl, tr), glm::distance(tl, bl));
  const float scale = box.x > 0 && r.Size().x > 0 ? box.x / r.Size().x : p.scale;
  const TextLayout* layout = nullptr;
  try {
    layout = &draw_.Layout(text_, Style(), box, alignment_, overflow_, scale);
  } catch (const FontError& e) {
    if (!fontFailed_) log::Error("Text \"{}\": {}", name(), e.what());
    fontFailed_ = true;
    return;
  }
  // Whole pixels keep glyph bitmaps aligned with the screen grid and sharp.
  const Vec2 origin = glm::round(tl);
  auto draw = [&](const std::vector<GlyphQuad>& quads, Vec2 offset, const Color& c) {
    for (const GlyphQuad& g : quads)
      p.ScreenRect(g.region.page, origin + offset + g.min, origin + offset + g.max, g.region.uvMin, g.region.uvMax, c);
  };
  const Color tint = Tint();
  auto tinted = [&](const Color& c) { return Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a); };
  // Drawn back to front: shadow, outline, fill. The shadow includes the outline shapes so that it
  // matches the outlined letter.
  if (shadowColor_.a > 0) {
    // The offset is y down like the screen, so no flip: (3, 3) at scale 1.25 becomes (4, 4).
    const Vec2 off = glm::round(shadowOffset_ * scale);
    draw(layout->outline, off, tinted(shadowColor_));
    draw(layout->glyphs, off, tinted(shadowColor_));
  }
  if (outlineColor_.a > 0) draw(layout->outline, Vec2(0), tinted(outlineColor_));
  draw(layout->glyphs, Vec2(0), DrawColor());
}

}  // namespace engine::ui
