// What the key decoder makes of terminal input: keys, mouse reports, focus changes,
// pastes and query replies, each with the raw bytes it came from.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_code.h"

namespace vx {

struct MouseReport {
    enum class Button : std::uint8_t { Left, Middle, Right, WheelUp, WheelDown, WheelLeft, WheelRight, None };
    Button button = Button::None;
    bool press = true;    // false for a release
    bool motion = false;  // drag report (button held while moving)
    bool shift = false, alt = false, ctrl = false;
    int x = 0, y = 0;     // 0-based cell
};

struct InputEvent {
    enum class Type : std::uint8_t { Key, Mouse, FocusIn, FocusOut, Paste, Reply };
    Type type = Type::Key;
    KeyCode key;          // Type::Key
    MouseReport mouse;    // Type::Mouse
    std::string text;     // Type::Paste: the pasted text; Type::Reply: the whole reply
    std::string raw;      // the bytes this event was decoded from
};

}  // namespace vx
