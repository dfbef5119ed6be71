/*
 * Counts each haptic pattern played and sends its name to the debug log and the event log.
 */
#include "engine/services/haptics.h"

#include "engine/core/log.h"
#include "engine/services/event_log.h"

namespace engine::services {

int Haptics::playedCount = 0;

const char* Haptics::PatternName(int pattern) {
  static const char* names[] = {"selection",     "success",      "warning",      "failure",     "light impact",
                                "medium impact", "heavy impact", "rigid impact", "soft impact", "none"};
  // An index outside 0 to 9 gives "unknown"; Play still counts and records it, since 9 alone is
  // skipped.
  return pattern >= 0 && pattern <= 9 ? names[pattern] : "unknown";
}

void Haptics::Play(int pattern) {
  if (pattern == 9) return;  // "none" plays nothing
  ++playedCount;
  log::Debug("Haptics: {}", PatternName(pattern));
  EventLog::Record("haptics", "play", {{"pattern", PatternName(pattern)}});
}
}  // namespace engine::services
