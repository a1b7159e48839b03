// Key codes: the values of the key-name table, names in both directions and key lists.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/key_code.h"

namespace vx {
namespace {

// Pairs a key name with the code it must map to; used for the main table and for the alternative
// spellings below.
struct Named {
    const char* name;
    std::uint32_t code;
};

// The key-name table, the Alt letters by their QWERTZ scan codes and the pseudo-keys.
const Named kTable[] = {
    {"F1", 0x013B},          {"F10", 0x0144},        {"F11", 0x0157},         {"F12", 0x0158},
    {"SHIFT_F1", 0x023B},    {"SHIFT_F3", 0x023D},   {"SHIFT_F10", 0x0244},   {"CTRL_F1", 0x043B},
    {"CTRL_F10", 0x0444},    {"ALT_F1", 0x083B},     {"ALT_F7", 0x0841},      {"ALT_F10", 0x0844},
    {"ESC", 0x001B},         {"Enter", 0x000D},      {"Backspace", 0x0008},   {"CTRL_BS", 0x047F},
    {"Space", 0x0020},       {"Home", 0x0147},       {"Up", 0x0148},          {"PgUp", 0x0149},
    {"Left", 0x014B},        {"Right", 0x014D},      {"End", 0x014F},         {"Down", 0x0150},
    {"PgDn", 0x0151},        {"Ins", 0x0152},        {"Del", 0x0153},         {"CTRL_Left", 0x044B},
    {"CTRL_Right", 0x044D},  {"CTRL_Home", 0x0447},  {"CTRL_End", 0x044F},    {"CTRL_PgUp", 0x0449},
    {"CTRL_PgDn", 0x0451},   {"SHIFT_TAB", 0x0209},  {"CTRL_TAB", 0x0409},    {"Gray *", 0x6A37},
    {"Gray +", 0x6B4E},      {"Gray -", 0x6D4A},     {"CTRL_Gray +", 0x044E}, {"CTRL_Gray -", 0x044A},
    {"ALT_1", 0x0802},       {"ALT_9", 0x080A},      {"ALT_0", 0x080B},       {"CTRL_A", 0x0401},
    {"CTRL_Z", 0x041A},      {"CTRL_\\", 0x041C},    {"ShiftState", 0x0100},  {"WakeUp", 0x1777},
    {"WheelUp", 0x00FF0001}, {"WheelDown", 0x00FF0002}, {"Paste", 0x00FF0003},
    {"ALT_Q", 0x0810}, {"ALT_W", 0x0811}, {"ALT_E", 0x0812}, {"ALT_R", 0x0813}, {"ALT_T", 0x0814},
    {"ALT_Z", 0x0815}, {"ALT_U", 0x0816}, {"ALT_I", 0x0817}, {"ALT_O", 0x0818}, {"ALT_P", 0x0819},
    {"ALT_A", 0x081E}, {"ALT_S", 0x081F}, {"ALT_D", 0x0820}, {"ALT_F", 0x0821}, {"ALT_G", 0x0822},
    {"ALT_H", 0x0823}, {"ALT_J", 0x0824}, {"ALT_K", 0x0825}, {"ALT_L", 0x0826}, {"ALT_Y", 0x082C},
    {"ALT_X", 0x082D}, {"ALT_C", 0x082E}, {"ALT_V", 0x082F}, {"ALT_B", 0x0830}, {"ALT_N", 0x0831},
    {"ALT_M", 0x0832},
};

// Checks both directions for each entry: from_name must give the code, and name() must give back
// exactly this spelling. The table's names are therefore the canonical ones, while other spellings
// only read in. SCOPED_TRACE tags any failure with the name.
TEST(KeyCode, TableValuesAndNames) {
    for (const Named& n : kTable) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(KeyCode::from_name(n.name), KeyCode(n.code));
        EXPECT_EQ(KeyCode(n.code).name(), n.name);
    }
    // The constants and builders the rest of Vormix uses.
    EXPECT_EQ(keys::F(1).value(), 0x013Bu);
    // F11 and F12 do not follow F10 in sequence (0x0144, then 0x0157), so F(n) must handle them
    // apart from the run F1..F10.
    EXPECT_EQ(keys::F(12).value(), 0x0158u);
    EXPECT_EQ(keys::ShiftF(3).value(), 0x023Du);
    EXPECT_EQ(keys::CtrlF(1).value(), 0x043Bu);
    EXPECT_EQ(keys::AltF(7).value(), 0x0841u);
    // Alt('c') and Alt('Y') equal the table's ALT_C and ALT_Y, so Alt takes either case of a
    // letter; Alt('1') equals ALT_1.
    EXPECT_EQ(keys::Alt('c').value(), 0x082Eu);
    EXPECT_EQ(keys::Alt('Y').value(), 0x082Cu);
    EXPECT_EQ(keys::Alt('1').value(), 0x0802u);
    // Ctrl likewise accepts lower and upper case: 'a' gives CTRL_A and 'Z' gives CTRL_Z.
    EXPECT_EQ(keys::Ctrl('a').value(), 0x0401u);
    EXPECT_EQ(keys::Ctrl('Z').value(), 0x041Au);
    EXPECT_EQ(keys::CtrlBs.value(), 0x047Fu);
    EXPECT_EQ(keys::GrayPlus.value(), 0x6B4Eu);
}

// alt_letter returns the upper-case letter for each Alt letter and 0 for everything else. The
// others tried are an Alt digit, function keys, a Ctrl letter, a plain 'a', 0x0910 (ALT_Q's low
// byte under another high byte) and a Unicode key.
TEST(KeyCode, AltLetterOnlyForAltLetters) {
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(alt_letter(keys::Alt(c)), c);
    for (const KeyCode k : {keys::Alt('5'), keys::F(1), keys::Ctrl('a'), keys::AltF(3), KeyCode('a'),
                            KeyCode(0x0910), KeyCode::unicode(U'ü')})
        EXPECT_EQ(alt_letter(k), 0) << k.name();
}

// Every code up to 16 bits, the pseudo-keys and Unicode keys read back from their names,
// alone and in a key list.
TEST(KeyCode, EveryNameReadsBack) {
    // Covers all 65536 values up to 0xFFFF, plus chosen higher values: the table's pseudo-keys,
    // one past them, Unicode keys, and values beyond the Unicode range up to 0xFFFFFFFF.
    std::vector<std::uint32_t> codes;
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) codes.push_back(v);
    for (const std::uint32_t v : {0x00FF0001u, 0x00FF0002u, 0x00FF0003u, 0x00FF0004u, 0x010000A0u,
                                  0x010000FCu, 0x010065E5u, 0x0101F600u, 0x0110FFFFu, 0x01000041u,
                                  0x01000085u, 0x0100D800u, 0x01110000u, 0xFFFFFFFFu})
        codes.push_back(v);
    for (const std::uint32_t v : codes) {
        const std::string name = KeyCode(v).name();
        // ASSERT stops at the first bad code, so one fault cannot flood the output with thousands
        // of failures.
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(KeyCode::from_name(name), KeyCode(v)) << name;
        // Two copies joined by a space must parse back as two keys. This also holds for names that
        // contain a space, such as "Gray *", and for names written in hex.
        ASSERT_EQ(parse_keys(name + " " + name), (std::vector<KeyCode>{KeyCode(v), KeyCode(v)})) << name;
    }
    // Codes without a name, and Unicode keys that are no character, are written in hex.
    EXPECT_EQ(KeyCode(0x0460).name(), "0x0460");
    // Hex width follows the code: four digits up to 16 bits, eight above.
    EXPECT_EQ(KeyCode(0x01000085).name(), "0x01000085");
    EXPECT_EQ(KeyCode::unicode(U'ü').name(), "ü");
    EXPECT_EQ(KeyCode('a').name(), "a");
}

// CTRL_I reads as 0x0409, the code named CTRL_TAB. The space in Gray names is optional, and the
// hex prefix and digits ignore case. Lone invalid UTF-8 bytes, lower-case ctrl_a, F13 and
// over-long hex all give nullopt instead of throwing.
TEST(KeyCode, OtherSpellingsAndUnknownNames) {
    const Named aliases[] = {{"CTRL_I", 0x0409},    {"Gray+", 0x6B4E},   {"CTRL_Gray-", 0x044A},
                             {"0x013b", 0x013B},    {"0X1777", 0x1777},  {"ü", 0x010000FC},
                             {"日", 0x010065E5},    {"~", 0x7E},         {"CTRL_J", 0x040A},
                             {"CTRL_Gray *", 0x0437}, {"ALT_,", 0x0833}, {"ALT_Space", 0x0839}};
    for (const Named& a : aliases) EXPECT_EQ(KeyCode::from_name(a.name), KeyCode(a.code)) << a.name;
    for (const char* bad : {"", "F13", "CTRL_", "Gray", "Gray x", "0x", "0x123456789", "0xG1", "ab",
                            "\xff", "\xc3", " ", "\x01", "ctrl_a"})
        EXPECT_EQ(KeyCode::from_name(bad), std::nullopt) << bad;
}

// Words split on any whitespace (space, tab, newline), yet "Gray +" and "CTRL_Gray -" each stay
// one key. Empty input yields no keys.
TEST(KeyCode, ParseKeys) {
    EXPECT_EQ(parse_keys("Down Down F5 Enter"), (std::vector<KeyCode>{keys::Down, keys::Down, keys::F(5), keys::Enter}));
    EXPECT_EQ(parse_keys("  Gray + CTRL_Gray -\tALT_Y\nü "),
              (std::vector<KeyCode>{keys::GrayPlus, keys::CtrlGrayMinus, keys::Alt('y'), KeyCode::unicode(U'ü')}));
    EXPECT_TRUE(parse_keys("").empty());
    // An unknown word throws invalid_argument whose message names that word; ADD_FAILURE catches a
    // missing throw.
    try {
        parse_keys("F1 Bogus F2");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Bogus"), std::string::npos);
    }
}

TEST(KeyCode, UnicodeKeys) {
    EXPECT_EQ(KeyCode::unicode(U'ü').value(), 0x010000FCu);
    // An ASCII character made through unicode() equals the plain byte code. typed_char gives the
    // character for both forms, and nullopt for function keys and Enter.
    EXPECT_EQ(KeyCode::unicode(U'a'), KeyCode('a'));
    EXPECT_EQ(KeyCode::unicode(U'日').typed_char(), U'日');
    EXPECT_EQ(KeyCode('a').typed_char(), U'a');
    EXPECT_EQ(keys::F(1).typed_char(), std::nullopt);
    EXPECT_EQ(keys::Enter.typed_char(), std::nullopt);
    EXPECT_FALSE(keys::WakeUp.is_unicode());
    EXPECT_TRUE(KeyCode::unicode(U'ü').is_unicode());
}

}  // namespace
}  // namespace vx
