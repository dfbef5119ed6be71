#pragma once
#include <string>

namespace engine {
class Registry;
class Runtime;
}  // namespace engine

namespace patroller::app {
// Registers every engine and game type that content can name.
void RegisterAll(engine::Registry& r);
// Adds the game's own systems (the autoplay bot when asked).
void InstallGame(engine::Runtime& rt, bool autoplay, int stages = 1, bool showColliders = false);
// The application's start-up, once, after the profile is open and before the first scene:
// brings the outside services up (not with the editor ad service).
void RunStartup();
// True when a headless run has nothing more to do (the bot finished its stages).
bool GameFinished(engine::Runtime& rt);
// Extra fields of the headless summary line, each starting with a comma.
std::string SummaryFields(engine::Runtime& rt);
}  // namespace patroller::app
