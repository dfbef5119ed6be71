#pragma once
// For test programs that load the shipped content of the combat world: every type its
// templates can name, registered once here so each new folder is added in one place.
#include "audio/register.h"
#include "battle/register.h"
#include "engine/anim/animator.h"
#include "engine/content/registry.h"
#include "engine/nav/register.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/rig/register.h"
#include "engine/ui/sprite.h"
#include "fx/register.h"
#include "tween/register.h"
#include "world/register.h"
#include "world/scenery_register.h"

namespace patroller::testing {

inline void RegisterWorldContentTypes(engine::Registry& r) {
  engine::RegisterPhysics(r);
  engine::RegisterRender(r);
  engine::RegisterRig(r);
  engine::RegisterAnim(r);
  engine::RegisterNav(r);
  RegisterAudio(r);
  RegisterBattleData(r);
  RegisterTweenUtils(r);
  RegisterFx(r);
  RegisterWorld(r);
  RegisterScenery(r);
  engine::ui::RegisterSprites(r);
}

}  // namespace patroller::testing
