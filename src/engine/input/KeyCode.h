#pragma once
// The keys of a keyboard, with the names recordings and scripts use for them ("Escape", "A", "Alpha1",
// "LeftShift"). Letters count once, whatever the case typed; the text typed is reported separately.
#include <optional>
#include <span>
#include <string_view>

namespace Engine {

enum class KeyCode {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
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
  Delete = 127,
  Keypad0 = 256,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadEnter = 271,
  UpArrow = 273,
  DownArrow,
  RightArrow,
  LeftArrow,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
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
  RightShift = 303,
  LeftShift,
  RightControl,
  LeftControl,
  RightAlt,
  LeftAlt,
};

// One past the largest key value: the size of a table indexed by key.
inline constexpr int kKeyCodeLimit = 309;

struct KeyCodeName {
  KeyCode key;
  std::string_view name;
};

// Every key but None, in value order.
std::span<const KeyCodeName> KeyCodeNames();
std::string_view KeyCodeToName(KeyCode key);  // "None" for a value that is no key
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace Engine
