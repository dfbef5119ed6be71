#include "tween/tween_ui_targets.h"
namespace patroller::ui_targets {
engine::Component* FindCanvasGroup(engine::GameObject&) { return nullptr; }
engine::Component* FindImage(engine::GameObject&) { return nullptr; }
engine::Component* FindText(engine::GameObject&) { return nullptr; }
engine::Component* FindRectTransform(engine::GameObject&) { return nullptr; }
void SetGroupAlpha(engine::Component&, float) {}
void SetImageAlpha(engine::Component&, float) {}
void SetImageColor(engine::Component&, const engine::Color&) {}
void SetTextColor(engine::Component&, const engine::Color&) {}
engine::Vec3 AnchoredPosition(const engine::Component&) { return engine::Vec3(0); }
void SetAnchoredPosition(engine::Component&, const engine::Vec3&) {}
}
