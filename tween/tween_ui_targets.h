#pragma once
// The interface parts a tween can drive, behind a few functions so that the tween family
// reads the same whatever the widget classes look like.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace patroller::ui_targets {

// Each returns the object's widget of that kind as a plain component, or null.
engine::Component* FindCanvasGroup(engine::GameObject& g);
engine::Component* FindImage(engine::GameObject& g);
engine::Component* FindText(engine::GameObject& g);
engine::Component* FindRectTransform(engine::GameObject& g);

// Each takes what the matching Find returned.
void SetGroupAlpha(engine::Component& group, float alpha);
// The colour's alpha only; red, green and blue are kept.
void SetImageAlpha(engine::Component& image, float alpha);
void SetImageColor(engine::Component& image, const engine::Color& c);
void SetTextColor(engine::Component& text, const engine::Color& c);
// (x, y, 0)
engine::Vec3 AnchoredPosition(const engine::Component& rect);
void SetAnchoredPosition(engine::Component& rect, const engine::Vec3& p);

}  // namespace patroller::ui_targets
