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
// Only the latest entries are kept: a long session must not grow the record for ever.
constexpr size_t kKept = 64;
template <class T>
void Keep(std::vector<T>& v, T item) {
  if (v.size() >= kKept) v.erase(v.begin(), v.begin() + kKept / 2);
  v.push_back(std::move(item));
}
}  // namespace

void ShowHitMarker(const engine::Vec3& worldPos) { Keep(markers(), worldPos); }
void PostTip(const std::string& text) { Keep(tips(), text); }
const std::vector<engine::Vec3>& HitMarkers() { return markers(); }
const std::vector<std::string>& Tips() { return tips(); }
void Clear() {
  markers().clear();
  tips().clear();
}

}  // namespace patroller::combat_ui
