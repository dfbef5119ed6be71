#include "ui/ui_fire_area.h"

#include "battle/game_manager.h"
#include "ui/ui_game.h"

namespace patroller {

namespace {
void Aim(engine::Vec2 screenBottomLeft) {
  if (GameManager* gm = GameManager::instance.Get()) gm->SetAimScreenPoint(screenBottomLeft);
}
}  // namespace

void UIFireArea::OnPointerDown(const engine::ui::PointerEventData& e) {
  if (held_) return;  // a second finger on the area leaves the aim with the first
  held_ = true;
  pointer_ = e.pointerId;
  Aim(e.position);
  if (UIGame* ui = UIGame::instance.Get()) ui->SetIsFiring(true);
}

void UIFireArea::OnDrag(const engine::ui::PointerEventData& e) {
  if (held_ && e.pointerId == pointer_) Aim(e.position);
}

void UIFireArea::OnPointerUp(const engine::ui::PointerEventData& e) {
  if (!held_ || e.pointerId != pointer_) return;
  held_ = false;
  if (UIGame* ui = UIGame::instance.Get()) ui->SetIsFiring(false);
}

void UIFireArea::OnDisable() {
  // A page change that hides the area while a finger is down must not leave the guns running.
  if (!held_) return;
  held_ = false;
  if (UIGame* ui = UIGame::instance.Get()) ui->SetIsFiring(false);
}

}  // namespace patroller
