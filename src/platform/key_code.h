// KeyCode: the value every waiting part of Vormix receives for a key, click or pseudo-key.
// It is a 32-bit value that keeps the classic PC codes (characters in the low byte,
// modifier byte + scan code for extended keys) and adds Unicode keys above 0x01000000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class KeyCode {
public:
    constexpr KeyCode() = default;
    constexpr explicit KeyCode(std::uint32_t v) : v_(v) {}
    constexpr std::uint32_t value() const { return v_; }
    constexpr bool none() const { return v_ == 0; }
    constexpr explicit operator bool() const { return v_ != 0; }
    friend constexpr bool operator==(KeyCode, KeyCode) = default;

    // Typed characters outside ASCII: 0x01000000 + code point.
    static constexpr std::uint32_t kUnicodeBase = 0x01000000;
    static constexpr KeyCode unicode(char32_t cp) {
        return cp < 0x80 ? KeyCode(cp) : KeyCode(kUnicodeBase + cp);
    }
    constexpr bool is_unicode() const { return v_ >= kUnicodeBase; }
    // The character a key types, if it types one (ASCII 0x20..0x7E or a Unicode key).
    constexpr std::optional<char32_t> typed_char() const {
        if (is_unicode()) return char32_t(v_ - kUnicodeBase);
        if (v_ >= 0x20 && v_ <= 0x7E) return char32_t(v_);
        return std::nullopt;
    }

    // The key's name ("F5", "CTRL_Left", "Gray +", "a", "ü"); unknown codes as "0x%04X".
    std::string name() const;
    // Parses a name written by name() (and the hex form); nullopt for unknown names.
    static std::optional<KeyCode> from_name(std::string_view name);

private:
    std::uint32_t v_ = 0;
};

// Extended keys: modifier byte (1 none, 2 Shift, 4 Ctrl, 8 Alt) over a PC scan code.
namespace keys {
constexpr std::uint32_t kNone = 0x0100, kShift = 0x0200, kCtrl = 0x0400, kAlt = 0x0800;

// Function keys F1..F12: scan codes 0x3B..0x44, 0x57, 0x58.
constexpr std::uint32_t fkey_scan(int n) { return n <= 10 ? 0x3A + n : 0x56 + (n - 10); }
constexpr KeyCode F(int n) { return KeyCode(kNone | fkey_scan(n)); }
constexpr KeyCode ShiftF(int n) { return KeyCode(kShift | fkey_scan(n)); }
constexpr KeyCode CtrlF(int n) { return KeyCode(kCtrl | fkey_scan(n)); }
constexpr KeyCode AltF(int n) { return KeyCode(kAlt | fkey_scan(n)); }

inline constexpr KeyCode Esc{0x001B}, Enter{0x000D}, Backspace{0x0008}, Tab{0x0009},
    ShiftTab{0x0209}, CtrlTab{0x0409}, CtrlBs{0x047F}, Space{0x0020}, CtrlJ{0x040A};
inline constexpr KeyCode Home{0x0147}, Up{0x0148}, PgUp{0x0149}, Left{0x014B}, Right{0x014D},
    End{0x014F}, Down{0x0150}, PgDn{0x0151}, Ins{0x0152}, Del{0x0153};
inline constexpr KeyCode GrayStar{0x6A37}, GrayPlus{0x6B4E}, GrayMinus{0x6D4A},
    CtrlGrayPlus{0x044E}, CtrlGrayMinus{0x044A};
inline constexpr KeyCode ShiftState{0x0100}, WakeUp{0x1777};

// Keys the Windows keyboard gives as modifier + scan code and a terminal can still tell
// apart: Ctrl+Space (byte 0x00), Alt with Tab, Enter, Backspace, Space and the grey keys.
inline constexpr KeyCode CtrlSpace{0x0439}, AltTab{0x080F}, AltEnter{0x081C}, AltBs{0x080E},
    AltSpace{0x0839}, CtrlGrayStar{0x0437}, AltGrayStar{0x0837}, AltGrayPlus{0x084E},
    AltGrayMinus{0x084A};
// Ctrl with \ ] ^ _ (bytes 0x1C..0x1F): 0x0400 + the control byte, like CTRL_\ (0x041C).
inline constexpr KeyCode CtrlBackslash{0x041C}, CtrlRightBracket{0x041D}, CtrlCaret{0x041E},
    CtrlUnderscore{0x041F};

// Ctrl+letter: 0x0400 + position in the alphabet (CTRL_A = 0x0401).
constexpr KeyCode Ctrl(char letter) {
    return KeyCode(0x0400 + static_cast<std::uint32_t>((letter | 0x20) - 'a' + 1));
}
// The scan code of a letter or digit key on the German (QWERTZ) keyboard; 0 if none.
constexpr std::uint8_t qwertz_scan(char c) {
    constexpr const char* row1 = "qwertzuiop";   // 0x10..0x19
    constexpr const char* row2 = "asdfghjkl";    // 0x1E..0x26
    constexpr const char* row3 = "yxcvbnm";      // 0x2C..0x32
    const char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    for (int i = 0; row1[i]; ++i) if (row1[i] == l) return static_cast<std::uint8_t>(0x10 + i);
    for (int i = 0; row2[i]; ++i) if (row2[i] == l) return static_cast<std::uint8_t>(0x1E + i);
    for (int i = 0; row3[i]; ++i) if (row3[i] == l) return static_cast<std::uint8_t>(0x2C + i);
    if (l >= '1' && l <= '9') return static_cast<std::uint8_t>(0x02 + (l - '1'));
    if (l == '0') return 0x0B;
    return 0;
}
// Alt+letter or Alt+digit: 0x0800 + the QWERTZ scan code (ALT_C = 0x082E, ALT_Y = 0x082C).
constexpr KeyCode Alt(char c) { return KeyCode(kAlt + qwertz_scan(c)); }

// The scan code of an unshifted punctuation key of the US keyboard (- = [ ] ; ' ` \ , . /);
// 0 for any other character. Alt with such a key is 0x0800 + this code (ALT_, = 0x0833).
constexpr std::uint8_t punct_scan(char c) {
    constexpr struct { char c; std::uint8_t scan; } table[] = {
        {'-', 0x0C}, {'=', 0x0D}, {'[', 0x1A}, {']', 0x1B}, {';', 0x27}, {'\'', 0x28},
        {'`', 0x29}, {'\\', 0x2B}, {',', 0x33}, {'.', 0x34}, {'/', 0x35}};
    for (const auto& e : table) if (e.c == c) return e.scan;
    return 0;
}
}  // namespace keys

// For an Alt+letter code, the letter 'A'..'Z'; otherwise 0.
char alt_letter(KeyCode k);

// Reads a blank-separated list of key names ("Down Down F5 Enter", "Gray + CTRL_Gray -").
// "Gray" and "CTRL_Gray"/"ALT_Gray" take the next word ("+", "-", "*") as part of the name.
// Throws std::invalid_argument naming the first word that is not a key.
std::vector<KeyCode> parse_keys(std::string_view text);

}  // namespace vx
