// Terminal key decoding: tables of what each terminal family sends for a key, and a
// structural parser for the CSI and SS3 forms with their modifier parameters, the mouse
// reports, focus reports, bracketed paste and replies to queries.
//
// Decisions where terminals leave a choice:
// - Byte 0x00 (Ctrl+Space, Ctrl+@, Ctrl+2) is CTRL_Space 0x0439: Ctrl over the scan code
//   of the space bar, a code no other key gives.
// - Bytes 0x1C..0x1F are 0x0400 + the byte (CTRL_\, CTRL_], CTRL_^, CTRL__).
// - Alt with a letter or digit is ALT_ + the QWERTZ scan code; with Tab, Enter, Backspace
//   or Space ALT_TAB, ALT_Enter, ALT_BS, ALT_Space; with an unshifted US punctuation key
//   0x0800 + its scan code (ALT_,). Alt with any other character gives the character
//   alone. Alt+Esc is Esc. With Ctrl held too the Ctrl key wins (Ctrl+Alt+A is CTRL_A,
//   Ctrl+Alt+Up CTRL_Up), so Alt never turns one Ctrl key into another one's code.
// - Ctrl with a digit or a character that has no control byte gives the character alone,
//   as terminals without extended keys send it.
// - Invalid UTF-8: a byte from 0xA0 up is the Latin-1 character it stands for (what an
//   8-bit terminal sends), a stray byte 0x80..0x9F is dropped.
// - Unfinished or unknown sequences are dropped whole once their time is up; `ESC [`,
//   `ESC O` (and `ESC P`, `ESC ]` while a query is out) with nothing usable after them
//   are Alt with that character.
// - Legacy mouse releases do not say which button went up: Button::None, press false.
// - A paste keeps its bytes untouched (the line editor filters them) up to 1 MiB; what
//   comes after that until the paste ends is dropped. Keys typed just after a paste are
//   kept apart under the same cap, so an oversized paste does not swallow them.
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <span>

#include "text/utf8.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr std::size_t kMaxCsi = 256;      // longer CSI sequences are malformed
constexpr std::size_t kMaxReply = 4096;   // longer DCS/OSC replies are dropped

// Modifier bits of xterm's parameter m (m - 1).
constexpr unsigned kShiftBit = 1, kAltBit = 2, kCtrlBit = 4;

constexpr unsigned modifier_bits(std::uint32_t m) { return m <= 1 ? 0 : (m - 1) & 7; }

// The code a key gives under each modifier; Ctrl wins over Alt, Alt over Shift.
struct KeySpec {
    std::uint32_t plain, shift, ctrl, alt;
};

constexpr KeyCode pick(const KeySpec& k, unsigned mods) {
    if (mods & kCtrlBit) return KeyCode(k.ctrl);
    if (mods & kAltBit) return KeyCode(k.alt);
    if (mods & kShiftBit) return KeyCode(k.shift);
    return KeyCode(k.plain);
}

// Alt with a typed character (see the decisions above).
constexpr KeyCode alt_of_char(char32_t c) {
    if (c == ' ') return keys::AltSpace;
    if (c < 0x80) {
        const char ch = static_cast<char>(c);
        if (keys::qwertz_scan(ch)) return keys::Alt(ch);
        if (keys::punct_scan(ch)) return KeyCode(keys::kAlt | keys::punct_scan(ch));
    }
    return KeyCode::unicode(c);
}

constexpr KeySpec scan_key(std::uint8_t scan) {
    return {keys::kNone | scan, keys::kShift | scan, keys::kCtrl | scan, keys::kAlt | scan};
}
constexpr KeySpec fkey(int n) { return scan_key(keys::fkey_scan(n)); }
constexpr KeySpec char_key(char c) {
    const std::uint32_t v = static_cast<unsigned char>(c);
    return {v, v, v, alt_of_char(v).value()};
}

constexpr KeySpec kUp = scan_key(0x48), kDown = scan_key(0x50), kLeft = scan_key(0x4B),
                  kRight = scan_key(0x4D), kHome = scan_key(0x47), kEnd = scan_key(0x4F),
                  kPgUp = scan_key(0x49), kPgDn = scan_key(0x51), kIns = scan_key(0x52),
                  kDel = scan_key(0x53);
constexpr KeySpec kTab{0x0009, 0x0209, 0x0409, keys::AltTab.value()};
constexpr KeySpec kEnter{0x000D, 0x000D, keys::CtrlJ.value(), keys::AltEnter.value()};
constexpr KeySpec kGrayStar{0x6A37, 0x6A37, keys::CtrlGrayStar.value(), keys::AltGrayStar.value()};
constexpr KeySpec kGrayPlus{0x6B4E, 0x6B4E, 0x044E, keys::AltGrayPlus.value()};
constexpr KeySpec kGrayMinus{0x6D4A, 0x6D4A, 0x044A, keys::AltGrayMinus.value()};

// Where a key's bytes are found: `CSI n ~` (also rxvt's ^ $ @ finals), `CSI [mods] X`,
// linux's `CSI [ X`, `SS3 X`, or ESC followed by one byte.
enum class Form : std::uint8_t { Tilde, Final, Bracket, Ss3, EscChar };

struct Rule {
    Form form;
    std::uint16_t id;      // n for Tilde, the final byte otherwise
    KeySpec key;
    unsigned char mods = 0;
};

// xterm and tmux (every row of the measured key table), also the base of the others.
constexpr Rule kBaseRules[] = {
    {Form::Tilde, 1, kHome}, {Form::Tilde, 2, kIns}, {Form::Tilde, 3, kDel},
    {Form::Tilde, 4, kEnd}, {Form::Tilde, 5, kPgUp}, {Form::Tilde, 6, kPgDn},
    {Form::Tilde, 15, fkey(5)}, {Form::Tilde, 17, fkey(6)}, {Form::Tilde, 18, fkey(7)},
    {Form::Tilde, 19, fkey(8)}, {Form::Tilde, 20, fkey(9)}, {Form::Tilde, 21, fkey(10)},
    {Form::Tilde, 23, fkey(11)}, {Form::Tilde, 24, fkey(12)},
    // F1..F4 of the VT220 keyboard (PuTTY and xterm's vt220 mode send them).
    {Form::Tilde, 11, fkey(1)}, {Form::Tilde, 12, fkey(2)}, {Form::Tilde, 13, fkey(3)},
    {Form::Tilde, 14, fkey(4)},
    {Form::Final, 'A', kUp}, {Form::Final, 'B', kDown}, {Form::Final, 'C', kRight},
    {Form::Final, 'D', kLeft}, {Form::Final, 'H', kHome}, {Form::Final, 'F', kEnd},
    {Form::Final, 'P', fkey(1)}, {Form::Final, 'Q', fkey(2)}, {Form::Final, 'R', fkey(3)},
    {Form::Final, 'S', fkey(4)}, {Form::Final, 'Z', kTab, kShiftBit},
    {Form::Ss3, 'A', kUp}, {Form::Ss3, 'B', kDown}, {Form::Ss3, 'C', kRight},
    {Form::Ss3, 'D', kLeft}, {Form::Ss3, 'H', kHome}, {Form::Ss3, 'F', kEnd},
    {Form::Ss3, 'P', fkey(1)}, {Form::Ss3, 'Q', fkey(2)}, {Form::Ss3, 'R', fkey(3)},
    {Form::Ss3, 'S', fkey(4)},
    // The keypad in application mode.
    {Form::Ss3, 'j', kGrayStar}, {Form::Ss3, 'k', kGrayPlus}, {Form::Ss3, 'm', kGrayMinus},
    {Form::Ss3, 'M', kEnter}, {Form::Ss3, 'X', char_key('=')}, {Form::Ss3, 'l', char_key(',')},
    {Form::Ss3, 'n', char_key('.')}, {Form::Ss3, 'o', char_key('/')},
    {Form::Ss3, 'p', char_key('0')}, {Form::Ss3, 'q', char_key('1')}, {Form::Ss3, 'r', char_key('2')},
    {Form::Ss3, 's', char_key('3')}, {Form::Ss3, 't', char_key('4')}, {Form::Ss3, 'u', char_key('5')},
    {Form::Ss3, 'v', char_key('6')}, {Form::Ss3, 'w', char_key('7')}, {Form::Ss3, 'x', char_key('8')},
    {Form::Ss3, 'y', char_key('9')},
};

// The linux console and rxvt send Shift+F1..F10 where xterm has F11 and F12.
constexpr Rule kShiftFRules[] = {
    {Form::Tilde, 23, fkey(1), kShiftBit}, {Form::Tilde, 24, fkey(2), kShiftBit},
    {Form::Tilde, 25, fkey(3), kShiftBit}, {Form::Tilde, 26, fkey(4), kShiftBit},
    {Form::Tilde, 28, fkey(5), kShiftBit}, {Form::Tilde, 29, fkey(6), kShiftBit},
    {Form::Tilde, 31, fkey(7), kShiftBit}, {Form::Tilde, 32, fkey(8), kShiftBit},
    {Form::Tilde, 33, fkey(9), kShiftBit}, {Form::Tilde, 34, fkey(10), kShiftBit},
};

constexpr Rule kLinuxRules[] = {
    {Form::Bracket, 'A', fkey(1)}, {Form::Bracket, 'B', fkey(2)}, {Form::Bracket, 'C', fkey(3)},
    {Form::Bracket, 'D', fkey(4)}, {Form::Bracket, 'E', fkey(5)},
    {Form::EscChar, '\t', kTab, kShiftBit},
    // Application keypad: + - * / Enter (not F4 and F3).
    {Form::Ss3, 'l', kGrayPlus}, {Form::Ss3, 'S', kGrayMinus}, {Form::Ss3, 'R', kGrayStar},
    {Form::Ss3, 'Q', char_key('/')}, {Form::Ss3, 'M', kEnter},
};

constexpr Rule kRxvtRules[] = {
    {Form::Tilde, 11, fkey(1)}, {Form::Tilde, 12, fkey(2)}, {Form::Tilde, 13, fkey(3)},
    {Form::Tilde, 14, fkey(4)}, {Form::Tilde, 15, fkey(5)},
    {Form::Tilde, 7, kHome}, {Form::Tilde, 8, kEnd},
    {Form::Final, 'a', kUp, kShiftBit}, {Form::Final, 'b', kDown, kShiftBit},
    {Form::Final, 'c', kRight, kShiftBit}, {Form::Final, 'd', kLeft, kShiftBit},
    {Form::Ss3, 'a', kUp, kCtrlBit}, {Form::Ss3, 'b', kDown, kCtrlBit},
    {Form::Ss3, 'c', kRight, kCtrlBit}, {Form::Ss3, 'd', kLeft, kCtrlBit},
};

// rxvt's finals on the `~` keys that stand for modifiers.
struct SuffixMods {
    char final;
    unsigned mods;
};
constexpr SuffixMods kRxvtSuffixes[] = {
    {'~', 0}, {'^', kCtrlBit}, {'$', kShiftBit}, {'@', kCtrlBit | kShiftBit}};

struct Ctx {
    TermKind kind;
    unsigned char erase;
    bool replies;
};

const Rule* find_rule(std::span<const Rule> table, Form form, std::uint32_t id) {
    for (const auto& r : table)
        if (r.form == form && r.id == id) return &r;
    return nullptr;
}

const Rule* lookup(const Ctx& ctx, Form form, std::uint32_t id) {
    const Rule* r = nullptr;
    if (ctx.kind == TermKind::Linux) {
        r = find_rule(kLinuxRules, form, id);
        if (!r) r = find_rule(kShiftFRules, form, id);
    } else if (ctx.kind == TermKind::Rxvt) {
        r = find_rule(kRxvtRules, form, id);
        if (!r) r = find_rule(kShiftFRules, form, id);
    }
    return r ? r : find_rule(kBaseRules, form, id);
}

// ---- single keys --------------------------------------------------------------------

KeyCode control_key(unsigned char b, unsigned char erase) {
    const unsigned char backspace = erase == 0x08 ? 0x08 : 0x7F;
    switch (b) {
        case 0x00: return keys::CtrlSpace;
        case 0x08:
        case 0x7F: return b == backspace ? keys::Backspace : keys::CtrlBs;
        case 0x09: return keys::Tab;
        case 0x0A: return keys::CtrlJ;
        case 0x0D: return keys::Enter;
        case 0x1B: return keys::Esc;
        default: return KeyCode(keys::kCtrl + b);  // CTRL_A..CTRL_Z, CTRL_\ .. CTRL__
    }
}

// What Alt does to a key that arrived without it (ESC prefix, C1 character).
KeyCode apply_alt(KeyCode k) {
    struct Map {
        KeyCode from, to;
    };
    static constexpr Map kSpecial[] = {
        {keys::Tab, keys::AltTab},           {keys::ShiftTab, keys::AltTab},
        {keys::Enter, keys::AltEnter},       {keys::Backspace, keys::AltBs},
        {keys::GrayStar, keys::AltGrayStar}, {keys::GrayPlus, keys::AltGrayPlus},
        {keys::GrayMinus, keys::AltGrayMinus}};
    const std::uint32_t v = k.value();
    if (v >= 0x20 && v <= 0x7E) return alt_of_char(v);
    for (const auto& m : kSpecial)
        if (m.from == k) return m.to;
    const std::uint32_t mod = v >> 8, scan = v & 0xFF;
    if ((mod == 0x01 || mod == 0x02) && scan != 0) return KeyCode(keys::kAlt | scan);
    return k;
}

// The key a code point typed without modifiers gives; none for code points that are
// no key (controls other than Tab/Enter/Esc/Backspace, surrogates, past U+10FFFF).
std::optional<KeyCode> plain_key(std::uint32_t cp) {
    switch (cp) {
        case 0x08:
        case 0x7F: return keys::Backspace;
        case 0x09: return keys::Tab;
        case 0x0D: return keys::Enter;
        case 0x1B: return keys::Esc;
        default: break;
    }
    if (cp >= 0x20 && cp < 0x7F) return KeyCode(cp);
    if (cp >= 0xA0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) return KeyCode::unicode(cp);
    return std::nullopt;
}

KeyCode ctrl_of_char(std::uint32_t cp, KeyCode plain, unsigned char erase) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) return keys::Ctrl(static_cast<char>(cp));
    if (cp >= 0x40 && cp <= 0x7E) return control_key(cp & 0x1F, erase);  // @ [ \ ] ^ _ and kin
    if (cp == ' ') return keys::CtrlSpace;
    if (cp == '/') return keys::CtrlUnderscore;
    if (cp == '?') return control_key(0x7F, erase);
    return plain;
}

// Private-use code points in a key report are terminal-internal key numbers (tmux sends
// 1106354 for Ctrl+KP+, kitty its functional keys), not characters.
bool private_use(std::uint32_t cp) { return (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000; }

// A key reported as code point + modifiers (modifyOtherKeys, CSI u).
std::optional<KeyCode> ordinary_key(std::uint32_t cp, unsigned mods, unsigned char erase) {
    if (private_use(cp)) return std::nullopt;
    const auto plain = plain_key(cp);
    if (!plain) return std::nullopt;
    if (mods & kCtrlBit) {
        if (*plain == keys::Tab) return keys::CtrlTab;
        if (*plain == keys::Enter) return keys::CtrlJ;
        if (*plain == keys::Backspace) return keys::CtrlBs;
        if (*plain == keys::Esc) return keys::Esc;
        return ctrl_of_char(cp, *plain, erase);
    }
    if (mods & kAltBit) return apply_alt(*plain);
    if (mods & kShiftBit) {
        if (*plain == keys::Tab) return keys::ShiftTab;
        if (cp >= 'a' && cp <= 'z') return KeyCode(cp - 0x20);
    }
    return plain;
}

// ---- parse results ------------------------------------------------------------------

struct Parsed {
    bool need_more = false;
    std::size_t len = 0;
    std::optional<InputEvent> ev;
    bool paste_start = false;
};

Parsed need_more() { return Parsed{true, 0, std::nullopt, false}; }
Parsed drop(std::size_t len) { return Parsed{false, len, std::nullopt, false}; }
Parsed event(InputEvent ev, std::size_t len) { return Parsed{false, len, std::move(ev), false}; }
Parsed key(KeyCode k, std::size_t len) {
    InputEvent ev;
    ev.key = k;
    return event(std::move(ev), len);
}
Parsed typed(InputEvent::Type type, std::size_t len) {
    InputEvent ev;
    ev.type = type;
    return event(std::move(ev), len);
}
Parsed reply(std::string_view bytes) {
    InputEvent ev;
    ev.type = InputEvent::Type::Reply;
    ev.text = std::string(bytes);
    return event(std::move(ev), bytes.size());
}

// ---- mouse --------------------------------------------------------------------------

int mouse_coord(std::uint32_t one_based) {
    return one_based == 0 ? 0 : static_cast<int>(std::min<std::uint32_t>(one_based - 1, 65535));
}

MouseReport mouse_buttons(std::uint32_t b) {
    using B = MouseReport::Button;
    struct Map {
        std::uint32_t code;
        B button;
    };
    static constexpr Map kButtons[] = {{0, B::Left},     {1, B::Middle},     {2, B::Right},
                                       {64, B::WheelUp}, {65, B::WheelDown}, {66, B::WheelLeft},
                                       {67, B::WheelRight}};
    MouseReport m;
    m.shift = b & 4;
    m.alt = b & 8;
    m.ctrl = b & 16;
    m.motion = b & 32;
    const std::uint32_t code = b & 0xC3;
    for (const auto& e : kButtons)
        if (e.code == code) m.button = e.button;
    return m;
}

Parsed sgr_mouse(const std::array<std::uint32_t, 3>& p, bool press, std::size_t len) {
    InputEvent ev;
    ev.type = InputEvent::Type::Mouse;
    ev.mouse = mouse_buttons(p[0]);
    ev.mouse.press = press;
    ev.mouse.x = mouse_coord(p[1]);
    ev.mouse.y = mouse_coord(p[2]);
    return event(std::move(ev), len);
}

// `CSI M` followed by three raw bytes: button + 32, column + 32, row + 32.
Parsed legacy_mouse(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const std::uint32_t b = static_cast<std::uint8_t>(byte(3) - 32);
    InputEvent ev;
    ev.type = InputEvent::Type::Mouse;
    ev.mouse = mouse_buttons(b);
    if ((b & 0xC3) == 3 && !(b & 32)) ev.mouse.press = false;  // release: button unknown
    ev.mouse.x = byte(4) > 32 ? byte(4) - 33 : 0;
    ev.mouse.y = byte(5) > 32 ? byte(5) - 33 : 0;
    return event(std::move(ev), 6);
}

// ---- CSI ----------------------------------------------------------------------------

struct Csi {
    char prefix = 0;                      // '<', '=', '>' or '?' before the parameters
    std::array<std::uint32_t, 8> p{};     // parameters (first sub-parameter), 0 = default
    std::array<std::uint32_t, 8> sub{};   // the second sub-parameter of each
    std::size_t count = 0;                // parameters written, up to p.size()
    bool odd = false;                     // parameter bytes out of place
    char intermediate = 0;
    char final = 0;
};

enum class Scan : std::uint8_t { Complete, NeedMore, Malformed };

struct CsiScan {
    Scan state;
    std::size_t len;   // Complete: the whole sequence; Malformed: the bytes to drop
    Csi csi;
};

std::uint32_t add_digit(std::uint32_t v, char c) {
    return v > 100000000 ? v : v * 10 + static_cast<std::uint32_t>(c - '0');
}

// Reads `ESC [ params intermediates final` from s (which starts with ESC [).
CsiScan scan_csi(std::string_view s, const Ctx& ctx) {
    Csi c;
    std::size_t i = 2, field = 0, subfield = 0;
    if (i < s.size() && std::string_view("<=>?").find(s[i]) != std::string_view::npos) c.prefix = s[i++];
    for (; i < s.size() && i < kMaxCsi; ++i) {
        const char ch = s[i];
        const auto u = static_cast<unsigned char>(ch);
        if (ch >= '0' && ch <= '9') {
            if (c.intermediate) c.odd = true;
            if (field < c.p.size()) {
                auto& slot = subfield == 0 ? c.p[field] : c.sub[field];
                if (subfield <= 1) slot = add_digit(slot, ch);
                c.count = std::max(c.count, field + 1);
            }
        } else if (ch == ';') {
            ++field;
            subfield = 0;
            c.count = std::min(std::max(c.count, field + 1), c.p.size());
        } else if (ch == ':') {
            ++subfield;
        } else if (u >= 0x30 && u <= 0x3F) {
            c.odd = true;
        } else if (ctx.kind == TermKind::Rxvt && ch == '$' && !c.prefix && !c.intermediate) {
            c.final = ch;  // rxvt's Shift on the ~ keys ends there
            return {Scan::Complete, i + 1, c};
        } else if (u >= 0x20 && u <= 0x2F) {
            if (c.intermediate) c.odd = true;
            c.intermediate = ch;
        } else if (u >= 0x40 && u <= 0x7E) {
            c.final = ch;
            return {Scan::Complete, i + 1, c};
        } else {
            return {Scan::Malformed, i, c};
        }
    }
    if (i >= kMaxCsi) return {Scan::Malformed, i, c};
    return {Scan::NeedMore, i, c};
}

bool is_reply(const Csi& c) {
    if (c.final == 'c') return c.prefix == '?' || c.prefix == '>';      // DA1, DA2
    if (c.final == 'R') return c.count == 2 && c.prefix != '<';          // cursor position
    if (c.final == 't') return !c.prefix;                                // CSI 8;r;c t
    if (c.final == 'y') return c.intermediate == '$';                    // DECRQM
    if (c.final == 'u') return c.prefix == '?';                          // keyboard flags
    return false;
}

Parsed tilde_key(const Ctx& ctx, const Csi& c, unsigned extra, std::size_t len) {
    const Rule* r = lookup(ctx, Form::Tilde, c.p[0]);
    if (!r) return drop(len);
    return key(pick(r->key, r->mods | extra | modifier_bits(c.p[1])), len);
}

Parsed code_point_key(std::uint32_t cp, std::uint32_t m, const Ctx& ctx, std::size_t len) {
    const auto k = ordinary_key(cp, modifier_bits(m), ctx.erase);
    return k ? key(*k, len) : drop(len);
}

Parsed interpret_csi(const Csi& c, std::size_t len, std::string_view raw, const Ctx& ctx) {
    if (ctx.replies && is_reply(c)) return reply(raw.substr(0, len));
    if (c.prefix == '<') {
        if ((c.final != 'M' && c.final != 'm') || c.count != 3 || c.intermediate || c.odd) return drop(len);
        return sgr_mouse({c.p[0], c.p[1], c.p[2]}, c.final == 'M', len);
    }
    if (c.prefix || c.intermediate || c.odd) return drop(len);
    if ((c.final == 'I' || c.final == 'O') && c.count == 0)
        return typed(c.final == 'I' ? InputEvent::Type::FocusIn : InputEvent::Type::FocusOut, len);
    if (c.final == '~') {
        if (c.p[0] == 200) return Parsed{false, len, std::nullopt, true};
        if (c.p[0] == 201) return drop(len);  // an end marker without a paste
        if (c.p[0] == 27) return c.count >= 3 ? code_point_key(c.p[2], c.p[1], ctx, len) : drop(len);
        return tilde_key(ctx, c, 0, len);
    }
    if (c.final == 'u') {
        if (c.sub[1] == 3) return drop(len);  // a key release (kitty's event type 3)
        return code_point_key(c.p[0], c.p[1], ctx, len);
    }
    if (ctx.kind == TermKind::Rxvt) {
        for (const auto& s : kRxvtSuffixes)
            if (s.final == c.final) return tilde_key(ctx, c, s.mods, len);
    }
    if (c.p[0] > 1) return drop(len);
    const Rule* r = lookup(ctx, Form::Final, static_cast<unsigned char>(c.final));
    if (!r) return drop(len);
    return key(pick(r->key, r->mods | modifier_bits(c.p[1])), len);
}

Parsed parse_escape(std::string_view s, const Ctx& ctx, bool final);

Parsed parse_csi(std::string_view s, const Ctx& ctx, bool final) {
    if (s.size() == 2) return final ? key(alt_of_char('['), 2) : need_more();
    if (s[2] == 'M') {
        if (s.size() >= 6) return legacy_mouse(s);
        return final ? drop(s.size()) : need_more();
    }
    if (s[2] == '[') {  // the linux console's F1..F5: ESC [ [ A..E
        if (s.size() < 4) return final ? drop(s.size()) : need_more();
        const auto f = static_cast<unsigned char>(s[3]);
        if (f < 0x40 || f > 0x7E) return drop(3);
        const Rule* r = lookup(ctx, Form::Bracket, f);
        return r ? key(pick(r->key, r->mods), 4) : drop(4);
    }
    const CsiScan sc = scan_csi(s, ctx);
    switch (sc.state) {
        case Scan::NeedMore: return final ? drop(s.size()) : need_more();
        // `ESC [` before a byte that cannot go on a sequence: Alt+[ typed before it.
        case Scan::Malformed: return sc.len <= 2 ? key(alt_of_char('['), 2) : drop(sc.len);
        case Scan::Complete: break;
    }
    return interpret_csi(sc.csi, sc.len, s, ctx);
}

// `ESC O [modifier digits] final`.
Parsed parse_ss3(std::string_view s, const Ctx& ctx, bool final) {
    std::size_t i = 2;
    std::uint32_t m = 0;
    while (i < s.size() && i < 8 && s[i] >= '0' && s[i] <= '9') m = add_digit(m, s[i++]);
    if (i == s.size()) {
        if (!final) return need_more();
        return i == 2 ? key(alt_of_char('O'), 2) : drop(i);
    }
    const auto f = static_cast<unsigned char>(s[i]);
    if (f < 0x40 || f > 0x7E) return i == 2 ? key(alt_of_char('O'), 2) : drop(i);
    const Rule* r = lookup(ctx, Form::Ss3, f);
    if (!r) return drop(i + 1);
    return key(pick(r->key, r->mods | modifier_bits(m)), i + 1);
}

// DCS `ESC P ... ESC \` and OSC `ESC ] ... BEL|ESC \`, taken only as query replies.
// `ESC P` or `ESC ]` with nothing after it is Alt with that key.
Parsed parse_string_reply(std::string_view s, bool final) {
    if (s.size() == 2 && final) return key(alt_of_char(static_cast<unsigned char>(s[1])), 2);
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] == '\a' && s[1] == ']') return reply(s.substr(0, i + 1));
        if (s[i] != kEsc) continue;
        if (i + 1 == s.size()) break;
        if (s[i + 1] == '\\') return reply(s.substr(0, i + 2));
        return drop(i);  // cut short by another sequence
    }
    if (final || s.size() >= kMaxReply) return drop(s.size());
    return need_more();
}

// True when s is nothing but the valid beginning of one UTF-8 character whose rest has
// not come yet. Only the bytes of the character at s[0] count: a lead byte further on
// starts a unit of its own, so "F0 8D C8" is an invalid F0 (and 8D), not a wait for C8.
bool unfinished_character(std::string_view s) {
    const auto need = static_cast<std::size_t>(text::sequence_length(static_cast<unsigned char>(s[0])));
    if (s.size() >= need) return false;
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
    return text::ends_in_partial(s);  // the lead byte and its continuations so far
}

// One key that is not an escape sequence: a control byte, ASCII or a UTF-8 character.
Parsed parse_plain(std::string_view s, const Ctx& ctx, bool final) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x20 || b == 0x7F) return key(control_key(b, ctx.erase), 1);
    if (b < 0x80) return key(KeyCode(b), 1);
    if (!final && unfinished_character(s)) return need_more();
    const text::Decoded d = text::decode(s);
    const char32_t cp = d.valid ? d.cp : b;
    const std::size_t len = d.valid ? d.length : 1;
    // C1 characters are never typed: they are xterm's 8-bit Alt with a control key.
    if (cp >= 0x80 && cp < 0xA0) return d.valid ? key(apply_alt(control_key(cp - 0x80, ctx.erase)), len) : drop(1);
    return key(KeyCode::unicode(cp), len);
}

Parsed with_alt(Parsed inner) {
    ++inner.len;
    if (inner.ev && inner.ev->type == InputEvent::Type::Key) inner.ev->key = apply_alt(inner.ev->key);
    return inner;
}

// ESC ESC: Esc, unless a sequence follows (rxvt's and tmux's Alt+cursor key, Alt+keypad;
// or a held-back Esc before a reply).
Parsed parse_esc_esc(std::string_view s, const Ctx& ctx, bool final) {
    if (s.size() == 2) return final ? key(keys::Esc, 2) : need_more();
    const bool reply = ctx.replies && (s[2] == 'P' || s[2] == ']');
    if (s[2] != '[' && s[2] != 'O' && !reply) return key(keys::Esc, 2);
    Parsed inner = parse_escape(s.substr(1), ctx, final);
    if (inner.need_more) return inner;
    if (inner.ev && inner.ev->type == InputEvent::Type::Key) return with_alt(std::move(inner));
    return key(keys::Esc, 1);  // ESC before a report: the Esc key, then the report
}

Parsed parse_escape(std::string_view s, const Ctx& ctx, bool final) {
    if (s.size() == 1) return final ? key(keys::Esc, 1) : need_more();
    const char c = s[1];
    if (c == '[') return parse_csi(s, ctx, final);
    if (c == 'O') return parse_ss3(s, ctx, final);
    if (ctx.replies && (c == 'P' || c == ']')) return parse_string_reply(s, final);
    if (c == kEsc) return parse_esc_esc(s, ctx, final);
    if (const Rule* r = lookup(ctx, Form::EscChar, static_cast<unsigned char>(c)))
        return key(pick(r->key, r->mods), 2);
    Parsed inner = parse_plain(s.substr(1), ctx, final);
    if (inner.need_more) return inner;
    if (!inner.ev) return key(keys::Esc, 1);  // ESC before a byte that is no key
    return with_alt(std::move(inner));
}

// Decodes the unit at the start of s. With `final`, no more bytes will come for it: the
// result is never need_more and always consumes at least one byte.
Parsed parse_unit(std::string_view s, const Ctx& ctx, bool final) {
    Parsed p = s[0] == kEsc ? parse_escape(s, ctx, final) : parse_plain(s, ctx, final);
    if (!p.need_more && p.len == 0) p.len = 1;
    return p;
}

bool waits_long(std::string_view s, bool replies) {
    if (s.size() >= 2 && s[0] == kEsc && s[1] == kEsc) s.remove_prefix(1);
    if (s.size() < 2 || s[0] != kEsc) return false;
    return s[1] == '[' || s[1] == 'O' || (replies && (s[1] == 'P' || s[1] == ']'));
}

// Acts on one decoded unit: opens a paste, or queues its event with its raw bytes.
template <class PasteSlot>
void emit(Parsed& p, std::string_view rest, PasteSlot& paste, std::deque<InputEvent>& out) {
    if (p.paste_start) {
        paste.emplace();
    } else if (p.ev) {
        p.ev->raw = std::string(rest.substr(0, p.len));
        out.push_back(std::move(*p.ev));
    }
}

}  // namespace

KeyDecoder::KeyDecoder(TermKind kind, unsigned char erase_byte, std::chrono::milliseconds esc_delay)
    : kind_(kind), erase_(erase_byte), esc_delay_(esc_delay) {}

void KeyDecoder::reset() {
    in_.clear();
    partial_since_.reset();
    paste_.reset();
    out_.clear();
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
    expire(now);  // what timed out before these bytes came stands on its own
    if (bytes.empty()) return;
    last_input_ = now;
    in_.append(bytes);
    pump(now);
}

std::optional<InputEvent> KeyDecoder::next(Clock::time_point now) {
    expire(now);
    if (out_.empty()) return std::nullopt;
    InputEvent ev = std::move(out_.front());
    out_.pop_front();
    return ev;
}

std::size_t KeyDecoder::pending_bytes() const {
    return in_.size() + (paste_ ? paste_->text.size() + paste_->tail.size() : 0);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
    const auto a = partial_deadline(), b = paste_deadline();
    if (a && b) return std::min(*a, *b);
    return a ? a : b;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::partial_deadline() const {
    if (paste_ || in_.empty() || !partial_since_) return std::nullopt;
    // A sequence never waits less than a lone ESC: more bytes must not shorten the wait.
    return *partial_since_ + (waits_long(in_, replies_) ? std::max(kSequenceWait, esc_delay_) : esc_delay_);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::paste_deadline() const {
    if (!paste_) return std::nullopt;
    return last_input_ + (paste_->ended ? kPasteQuiet : kPasteStall);
}

// Decodes every complete unit of in_, leaving an unfinished one; bytes inside a paste go
// to the paste.
void KeyDecoder::pump(Clock::time_point arrival) {
    const Ctx ctx{kind_, erase_, replies_};
    std::size_t pos = 0;
    bool consumed = false;
    while (pos < in_.size()) {
        const std::string_view rest = std::string_view(in_).substr(pos);
        if (paste_) {
            take_paste(rest);
            pos = in_.size();
            consumed = true;
            break;
        }
        Parsed p = parse_unit(rest, ctx, false);
        if (p.need_more) break;
        emit(p, rest, paste_, out_);
        pos += p.len;
        consumed = true;
    }
    in_.erase(0, pos);
    if (consumed || in_.empty()) partial_since_.reset();
    if (!in_.empty() && !partial_since_) partial_since_ = arrival;
}

// The unfinished unit's time is up: decode it as it stands.
void KeyDecoder::resolve_partial() {
    const Ctx ctx{kind_, erase_, replies_};
    std::size_t pos = 0;
    while (pos < in_.size() && !paste_) {
        const std::string_view rest = std::string_view(in_).substr(pos);
        Parsed p = parse_unit(rest, ctx, true);
        emit(p, rest, paste_, out_);
        pos += p.len;
    }
    if (pos < in_.size()) take_paste(std::string_view(in_).substr(pos));
    in_.clear();
    partial_since_.reset();
}

void KeyDecoder::expire(Clock::time_point now) {
    if (paste_) {
        const auto dl = paste_deadline();
        if (!dl || now < *dl) return;
        in_ = close_paste() + in_;
        pump(last_input_);  // bytes typed after the paste, as they arrived
    }
    const auto dl = partial_deadline();
    if (dl && now >= *dl) resolve_partial();
}

// Keeps pasted bytes (or, after an end marker, the bytes that follow it) up to the cap.
void KeyDecoder::paste_store(std::string_view bytes) {
    Paste& p = *paste_;
    std::string& to = p.ended ? p.tail : p.text;
    const std::size_t room = kMaxPaste - std::min(kMaxPaste, to.size());
    if (bytes.size() > room) {
        if (p.ended) p.tail_overflow = true;
        bytes = bytes.substr(0, room);
    }
    to.append(bytes);
}

// Bytes inside a paste. An end marker may be part of the pasted text (tmux passes one
// on), so it only closes the paste once the input has been quiet (see expire()).
void KeyDecoder::take_paste(std::string_view bytes) {
    Paste& p = *paste_;
    for (const char b : bytes) {
        if (b == kPasteEnd[p.matched]) {
            if (++p.matched < kPasteEnd.size()) continue;
            p.matched = 0;
            if (p.ended) {
                // The earlier marker and what followed it were pasted text after all.
                const std::string between = std::string(kPasteEnd) + p.tail;
                p.tail.clear();
                p.tail_overflow = false;
                p.ended = false;
                paste_store(between);
            }
            p.ended = true;
            continue;
        }
        paste_store(kPasteEnd.substr(0, p.matched));
        p.matched = 0;
        if (b == kEsc) {
            p.matched = 1;
        } else {
            paste_store(std::string_view(&b, 1));
        }
    }
}

// Delivers the paste and returns the bytes after its end marker, which are keys.
std::string KeyDecoder::close_paste() {
    Paste& p = *paste_;
    std::string after;
    if (p.ended) {
        // A tail cut short by the cap was pasted text, not typing: drop it.
        if (!p.tail_overflow) after = p.tail + std::string(kPasteEnd.substr(0, p.matched));
    } else {
        paste_store(kPasteEnd.substr(0, p.matched));
    }
    InputEvent ev;
    ev.type = InputEvent::Type::Paste;
    ev.text = std::move(p.text);
    ev.raw = "\x1b[200~" + ev.text + (p.ended ? std::string(kPasteEnd) : std::string());
    out_.push_back(std::move(ev));
    paste_.reset();
    return after;
}

}  // namespace vx
