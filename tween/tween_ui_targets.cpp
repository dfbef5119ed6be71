/*
 * Finds the widgets a tween can move or recolour on a game object, and reads or writes their
 * values through a plain component reference. The setters cast back without a check, so each
 * component must come from the finder of the same kind.
 */
#include "tween/tween_ui_targets.h"

#include "engine/core/cast.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace patroller::ui_targets {

using engine::Component;

Component* FindCanvasGroup(engine::GameObject& g) { return g.GetComponent<engine::ui::CanvasGroup>(); }
Component* FindImage(engine::GameObject& g) { return g.GetComponent<engine::ui::Image>(); }
Component* FindRectTransform(engine::GameObject& g) { return g.GetComponent<engine::ui::RectTransform>(); }
// Takes the first match in component order, so a later text on the same object is ignored.
Component* FindText(engine::GameObject& g) {
  // A text is any graphic that shows a string.
  for (auto& c : g.components())
    if (auto* gr = engine::FastCast<engine::ui::Graphic>(c.get()); gr && gr->ShownText()) return gr;
  return nullptr;
}

void SetGroupAlpha(Component& group, float alpha) { static_cast<engine::ui::CanvasGroup&>(group).SetAlpha(alpha); }

void SetImageAlpha(Component& image, float alpha) {
  auto& i = static_cast<engine::ui::Image&>(image);
  // This is a copy, so the widget keeps its old alpha until SetColor writes the whole colour back.
  engine::Color c = i.GetColor();
  c.a = alpha;
  i.SetColor(c);
}
void SetImageColor(Component& image, const engine::Color& c) { static_cast<engine::ui::Image&>(image).SetColor(c); }
void SetTextColor(Component& text, const engine::Color& c) { static_cast<engine::ui::Graphic&>(text).SetColor(c); }

engine::Vec3 AnchoredPosition(const Component& rect) {
  engine::Vec2 p = static_cast<const engine::ui::RectTransform&>(rect).AnchoredPosition();
  return {p.x, p.y, 0};
}
void SetAnchoredPosition(Component& rect, const engine::Vec3& p) {
  // z is dropped: from (3, 4, 9) only (3, 4) reaches the widget.
  static_cast<engine::ui::RectTransform&>(rect).SetAnchoredPosition({p.x, p.y});
}

}  // namespace patroller::ui_targets
