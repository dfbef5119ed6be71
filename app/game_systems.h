#pragma once

namespace engine {
class Runtime;
}  // namespace engine

namespace patroller::app {
// Adds the game's own systems: physics, navigation and tweens over the content's layer
// file, the collider view when asked, the autoplay bot when asked, the stage report when
// headless.
void InstallGame(engine::Runtime& rt, bool autoplay, int stages = 1, bool showColliders = false);
// The application's start-up, once, after the profile is open and before the first scene:
// brings the outside services up (not with the editor ad service).
void RunStartup();
// The application's start-up, once, after the profile is open and before the first scene:
// brings the outside services up (not with the editor ad service).
void RunStartup();
// The run stops: the line of a stage ended but not yet left, before the summary.
void FinishStageReport(engine::Runtime& rt);
// True when a headless run has nothing more to do (the bot finished its stages).
bool GameFinished(engine::Runtime& rt);
}  // namespace patroller::app
