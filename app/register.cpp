/*
 * Passes one registry to the engine modules' registration functions first and then to the game's,
 * in a fixed order, and keeps nothing itself.
 */
#include "app/register.h"

#include "ads/register.h"
#include "app/demo.h"
#include "audio/register.h"
#include "battle/register.h"
#include "engine/anim/animator.h"
#include "engine/content/registry.h"
#include "engine/input/register.h"
#include "engine/nav/register.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/rig/register.h"
#include "engine/ui/register.h"
#include "engine/ui/sprite.h"
#include "fx/register.h"
#include "progression/register.h"
#include "tween/register.h"
#include "ui/register.h"
#include "world/register.h"

namespace patroller {

// RegisterAll in app/register_all.cpp keeps its own list and doesn't call this one, so a module
// added here doesn't appear there until it is added there too.
void RegisterGame(engine::Registry& r) {
  engine::RegisterPhysics(r);
  engine::RegisterRender(r);
  engine::RegisterInput(r);
  engine::RegisterInterface(r);
  engine::RegisterRig(r);
  engine::RegisterNav(r);
  engine::RegisterAnim(r);
  engine::ui::RegisterSprites(r);
  RegisterAudio(r);
  RegisterBattle(r);
  RegisterTween(r);
  RegisterFx(r);
  RegisterWorld(r);
  RegisterProgression(r);
  RegisterUi(r);
  RegisterAds(r);
  app::RegisterDemo(r);
}

}  // namespace patroller
