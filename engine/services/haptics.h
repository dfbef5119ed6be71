#pragma once

namespace engine::services {

// The phone's haptics library. On the desktop a pattern is logged and recorded.
// Patterns: 0 selection, 1 success, 2 warning, 3 failure, 4 light, 5 medium, 6 heavy,
// 7 rigid, 8 soft impact, 9 none.
class Haptics {
 public:
  // No fallback to a plain vibration, no controller rumble, the default controller.
  static void Play(int pattern);
  static const char* PatternName(int pattern);
  static int playedCount;  // patterns played in this run
};

}  // namespace engine::services
