#pragma once
// The few game-screen calls the combat world makes, one function each: they reach the
// game screen's widgets through UIGame.instance (skipped quietly in a scene without them)
// and keep a short record of what they were asked to show, which the tests look at.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Transform;
}

namespace patroller {

class UIHealthBar;

// A target's bar over the battlefield: value 0..1, width in canvas units, shown or faded;
// Sync hands the values to its widget.
struct TargetHealthBar {
  float Value = 1;
  float Width = 0;
  bool IsShowed = false;
  engine::Ref<UIHealthBar> widget;
};

namespace combat_ui {
void ShowHitMarker(const engine::Vec3& worldPos);  // the game screen's hit-marker area
void PostTip(const std::string& text);  // the general pop-up tip list
// A new bar over `target` from the game screen's health-bar area (none without one).
void AttachBar(TargetHealthBar& bar, engine::Transform& target, const engine::Vec3& offset);
void Sync(TargetHealthBar& bar);

// What was shown since the last Clear, oldest first (the latest 64).
const std::vector<engine::Vec3>& HitMarkers();
const std::vector<std::string>& Tips();
void Clear();
}  // namespace combat_ui

}  // namespace patroller
