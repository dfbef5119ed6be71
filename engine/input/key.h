#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

// Keyboard keys the game can name in content ("altKey": "Escape"). Escape doubles as the
// device back key on a phone. None is the "no key" default of optional key fields.
enum class Key : uint8_t {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Escape,
  Space,
  Return,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Minus,
  Equals,
  Comma,
  Period,
  Slash,
  Backslash,
  Semicolon,
  Quote,
  LeftBracket,
  RightBracket,
  BackQuote,
  Count  // not a key
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// The content name of a key ("Escape", "Alpha1", "LeftArrow"); "None" for out-of-range values.
std::string_view KeyName(Key k);
// The key with that name, or Key::None.
Key KeyFromName(std::string_view name);

}  // namespace engine
