#include "app/register_all.h"

#include "app/demo.h"
#include "audio/register.h"
#include "engine/content/registry.h"
#include "engine/render/register.h"

namespace patroller::app {

void RegisterAll(engine::Registry& r) {
  engine::RegisterRender(r);
  RegisterDemo(r);
  RegisterAudio(r);
}

void InstallGame(engine::Runtime&, bool) {}

bool GameFinished(engine::Runtime&) { return false; }

std::string SummaryFields(engine::Runtime&) { return ""; }
}  // namespace patroller::app
