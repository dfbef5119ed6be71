#pragma once
#include <string>

namespace engine {
class Runtime;
}

namespace patroller::app {
// Opens one screen a second after start, for screenshots and for looking at it by hand:
// "settings" (the start scene's settings page), "ad" and "rewarded" (an advertisement),
// "consent" (the privacy dialog), "review" (the store's review prompt). False for any
// other name.
bool ShowViewOnStart(engine::Runtime& rt, const std::string& view);
}  // namespace patroller::app
