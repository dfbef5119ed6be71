/*
 * Records each marker or tip first and then passes it to the game screen's widget, if there is
 * one, so the record also fills in scenes without a screen. Health bars are not recorded:
 * AttachBar links a bar to a new widget, and Sync copies changed values to it.
 */
#include "world/combat_ui.h"

#include "engine/core/transform.h"
#include "ui/ui_game.h"
#include "ui/ui_hud.h"
#include "ui/ui_pop_tip.h"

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
  // At 64 entries the oldest 32 go at once, leaving 33 after the push, so entries are moved once
  // per 32 calls and not on each one.
  if (v.size() >= kKept) v.erase(v.begin(), v.begin() + kKept / 2);
  v.push_back(std::move(item));
}
}  // namespace

void ShowHitMarker(const engine::Vec3& worldPos) {
  Keep(markers(), worldPos);
  if (UIGame* ui = UIGame::instance.Get(); ui && ui->areaHitMarker) ui->areaHitMarker->Add(worldPos);
}
void PostTip(const std::string& text) {
  Keep(tips(), text);
  if (UIGame* ui = UIGame::instance.Get(); ui && ui->popTipGeneral) ui->popTipGeneral->AddPureText(text);
}

void AttachBar(TargetHealthBar& bar, engine::Transform& target, const engine::Vec3& offset) {
  UIGame* ui = UIGame::instance.Get();
  if (!ui || !ui->areaHealthBar) return;
  bar.widget = ui->areaHealthBar->AddHealthBar(target, offset);
  Sync(bar);
}

void Sync(TargetHealthBar& bar) {
  UIHealthBar* w = bar.widget.Get();
  if (!w) return;
  // A width of 0 leaves the widget's own width alone.
  if (bar.Width > 0 && w->Width() != bar.Width) w->SetWidth(bar.Width);
  if (w->Value() != bar.Value) w->SetValue(bar.Value);
  if (w->IsShowed() != bar.IsShowed) w->SetIsShowed(bar.IsShowed);
}
const std::vector<engine::Vec3>& HitMarkers() { return markers(); }
const std::vector<std::string>& Tips() { return tips(); }
void Clear() {
  markers().clear();
  tips().clear();
}

}  // namespace patroller::combat_ui
