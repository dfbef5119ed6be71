#pragma once
// The few game-screen calls the combat world makes, one function each, so that connecting
// the game screen touches only combat_ui.cpp. Until then they keep what they were asked to
// show, which is also what the tests look at.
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

// What was shown since the last Clear, oldest first (stand-in record; the latest 64).
const std::vector<engine::Vec3>& HitMarkers();
const std::vector<std::string>& Tips();
void Clear();
}  // namespace combat_ui

}  // namespace patroller
