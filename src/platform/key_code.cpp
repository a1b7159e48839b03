// Names of key codes, as the menus, the key macros and the tests write them ("CTRL_F1",
// "ALT_Y", "Gray +", "ü"), and the reverse look-up from a name to its code.
#include "platform/key_code.h"

#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "text/utf8.h"

namespace vx {
namespace {

struct NamedKey {
    std::uint32_t code;
    std::string name;
};

// Keys with a scan code that take every modifier prefix (F1, SHIFT_F1, CTRL_F1, ALT_F1).
struct ScanName {
    std::uint8_t scan;
    const char* name;
};
constexpr ScanName kScanKeys[] = {
    {0x47, "Home"}, {0x48, "Up"},   {0x49, "PgUp"}, {0x4B, "Left"}, {0x4D, "Right"},
    {0x4F, "End"},  {0x50, "Down"}, {0x51, "PgDn"}, {0x52, "Ins"},  {0x53, "Del"},
};
struct Prefix {
    std::uint32_t modifier;
    const char* name;
};
constexpr Prefix kPrefixes[] = {
    {keys::kNone, ""}, {keys::kShift, "SHIFT_"}, {keys::kCtrl, "CTRL_"}, {keys::kAlt, "ALT_"}};

// Single codes. Where one code has two names the first is the one name() gives: CTRL_TAB
// comes before CTRL_I of the CTRL_A..CTRL_Z run, so both names read back as 0x0409.
const NamedKey kSingles[] = {
    {0x001B, "ESC"},
    {0x000D, "Enter"},
    {0x0008, "Backspace"},
    {0x047F, "CTRL_BS"},
    {keys::AltBs.value(), "ALT_BS"},
    {0x0020, "Space"},
    {keys::CtrlSpace.value(), "CTRL_Space"},
    {keys::AltSpace.value(), "ALT_Space"},
    {0x0009, "Tab"},
    {0x0209, "SHIFT_TAB"},
    {0x0409, "CTRL_TAB"},
    {keys::AltTab.value(), "ALT_TAB"},
    {keys::AltEnter.value(), "ALT_Enter"},
    {0x6A37, "Gray *"},
    {0x6B4E, "Gray +"},
    {0x6D4A, "Gray -"},
    {keys::CtrlGrayStar.value(), "CTRL_Gray *"},
    {0x044E, "CTRL_Gray +"},
    {0x044A, "CTRL_Gray -"},
    {keys::AltGrayStar.value(), "ALT_Gray *"},
    {keys::AltGrayPlus.value(), "ALT_Gray +"},
    {keys::AltGrayMinus.value(), "ALT_Gray -"},
    {0x041C, "CTRL_\\"},
    {0x041D, "CTRL_]"},
    {0x041E, "CTRL_^"},
    {0x041F, "CTRL__"},
    {0x0100, "ShiftState"},
    {0x1777, "WakeUp"},
    // The key reader's pseudo-keys of the terminal (keys::WheelUp, WheelDown, Paste).
    {0x00FF0001, "WheelUp"},
    {0x00FF0002, "WheelDown"},
    {0x00FF0003, "Paste"},
};

std::vector<NamedKey> build_names() {
    std::vector<NamedKey> names(std::begin(kSingles), std::end(kSingles));
    for (const auto& p : kPrefixes) {
        for (int n = 1; n <= 12; ++n)
            names.push_back({p.modifier | keys::fkey_scan(n), p.name + ("F" + std::to_string(n))});
        for (const auto& k : kScanKeys) names.push_back({p.modifier | k.scan, p.name + std::string(k.name)});
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        names.push_back({keys::Ctrl(c).value(), std::string("CTRL_") + c});
        names.push_back({keys::Alt(c).value(), std::string("ALT_") + c});
    }
    for (char c = '0'; c <= '9'; ++c) names.push_back({keys::Alt(c).value(), std::string("ALT_") + c});
    for (char c : std::string_view("-=[];'`\\,./"))
        names.push_back({keys::kAlt | keys::punct_scan(c), std::string("ALT_") + c});
    return names;
}

// Both directions of the table. A code with two names keeps the first for name().
struct NameMaps {
    std::unordered_map<std::uint32_t, std::string> by_code;
    std::unordered_map<std::string, std::uint32_t> by_name;
};

const NameMaps& name_maps() {
    static const NameMaps maps = [] {
        NameMaps m;
        for (auto& n : build_names()) {
            m.by_code.emplace(n.code, n.name);
            m.by_name.emplace(std::move(n.name), n.code);
        }
        return m;
    }();
    return maps;
}

// A Unicode key whose code point can be written as UTF-8 and read back (no controls,
// surrogates or values past U+10FFFF, and nothing that has an ASCII code of its own).
bool nameable_code_point(char32_t cp) {
    return cp >= 0xA0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

std::string hex_name(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, v > 0xFFFF ? "0x%08X" : "0x%04X", v);
    return buf;
}

std::optional<KeyCode> from_hex(std::string_view s) {
    if (s.size() < 3 || s.size() > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s.substr(2)) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return KeyCode(v);
}

std::optional<KeyCode> find_name(std::string_view name) {
    const auto& by_name = name_maps().by_name;
    const auto it = by_name.find(std::string(name));
    if (it == by_name.end()) return std::nullopt;
    return KeyCode(it->second);
}

bool is_gray_word(std::string_view w) { return w == "Gray" || w == "CTRL_Gray" || w == "ALT_Gray"; }

}  // namespace

std::string KeyCode::name() const {
    const auto& by_code = name_maps().by_code;
    if (const auto it = by_code.find(v_); it != by_code.end()) return it->second;
    if (v_ > 0x20 && v_ < 0x7F) return std::string(1, static_cast<char>(v_));
    if (is_unicode() && nameable_code_point(v_ - kUnicodeBase)) return text::encode(v_ - kUnicodeBase);
    return hex_name(v_);
}

std::optional<KeyCode> KeyCode::from_name(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (auto k = find_name(name)) return k;
    // "Gray+" written without the blank.
    if (const auto at = name.find("Gray"); at != std::string_view::npos && name.size() == at + 5 &&
                                           is_gray_word(name.substr(0, at + 4))) {
        return find_name(std::string(name.substr(0, at + 4)) + " " + name.back());
    }
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) return KeyCode(static_cast<unsigned char>(name[0]));
    if (auto k = from_hex(name)) return k;
    const auto d = text::decode(name);
    if (d.valid && d.length == name.size() && nameable_code_point(d.cp)) return KeyCode::unicode(d.cp);
    return std::nullopt;
}

char alt_letter(KeyCode k) {
    if ((k.value() & 0xFFFFFF00) != keys::kAlt) return 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (keys::qwertz_scan(c) == (k.value() & 0xFF)) return c;
    return 0;
}

std::vector<KeyCode> parse_keys(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    std::vector<KeyCode> out;
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string name(words[w]);
        if (is_gray_word(name) && w + 1 < words.size()) name += " " + std::string(words[++w]);
        const auto k = KeyCode::from_name(name);
        if (!k) throw std::invalid_argument("not a key name: " + name);
        out.push_back(*k);
    }
    return out;
}

}  // namespace vx
