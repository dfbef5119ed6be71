#include "world/combat_ui.h"

namespace patroller::combat_ui {

namespace {
std::vector<engine::Vec3>& markers() {
  static std::vector<engine::Vec3> v;
  return v;
}
std::vector<std::string>& tips() {
  static std::vector<std::string> v;
  return v;
}
}  // namespace

void ShowHitMarker(const engine::Vec3& worldPos) { markers().push_back(worldPos); }
void PostTip(const std::string& text) { tips().push_back(text); }
const std::vector<engine::Vec3>& HitMarkers() { return markers(); }
const std::vector<std::string>& Tips() { return tips(); }
void Clear() {
  markers().clear();
  tips().clear();
}

}  // namespace patroller::combat_ui
