#pragma once
// The few game-screen calls the combat world makes, one function each: the combat world
// reaches the game screen only through these. Each also keeps what it was asked to show,
// which the tests read.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace patroller {

// A target's bar over the battlefield: value 0..1, width in canvas units, shown or faded.
struct TargetHealthBar {
  float Value = 1;
  float Width = 0;
  bool IsShowed = false;
};

namespace combat_ui {
void ShowHitMarker(const engine::Vec3& worldPos);  // the game screen's hit-marker area
void PostTip(const std::string& text);             // the general pop-up tip list

// What was shown since the last Clear, oldest first (the latest 64).
const std::vector<engine::Vec3>& HitMarkers();
const std::vector<std::string>& Tips();
void Clear();
}  // namespace combat_ui

}  // namespace patroller
