// The terminal key decoder: every measured key row of every terminal, the $TERM override
// tables, Esc and paste timers, mouse reports, focus, query replies and backspace.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../support/key_notation.h"
#include "platform/key_decoder.h"
#include "test_support.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;
using Events = std::vector<std::string>;

const Clock::time_point T0 = Clock::time_point{} + 1h;
constexpr auto kLongAfter = 10s;  // past every timer of the decoder

using test::unescape;

std::string escape(std::string_view s) {
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        char buf[8];
        if (c == '\x1b') {
            out += "\\e";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u >= 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// An event in the fixture's notation: a key name, mouse:button:action@x,y[+mods],
// focus-in, focus-out, paste:text, reply:text.
std::string describe(const InputEvent& ev) {
    using T = InputEvent::Type;
    switch (ev.type) {
        case T::Key: return ev.key.name();
        case T::FocusIn: return "focus-in";
        case T::FocusOut: return "focus-out";
        case T::Paste: return "paste:" + escape(ev.text);
        case T::Reply: return "reply:" + escape(ev.text);
        case T::Mouse: break;
    }
    static const char* const kButtons[] = {"left",      "middle",     "right", "wheel-up",
                                           "wheel-down", "wheel-left", "wheel-right", "none"};
    const MouseReport& m = ev.mouse;
    std::string s = std::string("mouse:") + kButtons[static_cast<int>(m.button)] + ":" +
                    (m.motion ? "motion" : m.press ? "press" : "release") + "@" + std::to_string(m.x) +
                    "," + std::to_string(m.y);
    if (m.shift) s += "+shift";
    if (m.alt) s += "+alt";
    if (m.ctrl) s += "+ctrl";
    return s;
}

// The expected events of a fixture cell; key names go through parse_keys and back
// through name(), so "CTRL_I" and "CTRL_TAB" compare equal.
Events expected(const std::string& expect) {
    if (expect == "(none)") return {};
    if (expect.starts_with("paste:")) return {expect};
    Events out;
    std::istringstream words(expect);
    std::string word, pending;
    const auto flush_keys = [&] {
        for (const KeyCode k : parse_keys(pending)) out.push_back(k.name());
        pending.clear();
    };
    while (words >> word) {
        if (word.starts_with("mouse:") || word.starts_with("focus-")) {
            flush_keys();
            out.push_back(word);
        } else {
            pending += " " + word;
        }
    }
    flush_keys();
    return out;
}

void drain(KeyDecoder& d, Clock::time_point now, Events& out) {
    while (auto ev = d.next(now)) out.push_back(describe(*ev));
}

enum class Split { Whole, Bytes };

// Feeds `bytes` in one read or one byte per read (1 ms apart), takes every event that
// is ready, then looks again long after every timer has run out.
Events decode(std::string_view bytes, Split split, TermKind kind = TermKind::Xterm,
              unsigned char erase = 0x7F, bool query = false) {
    KeyDecoder d(kind, erase);
    d.set_query_outstanding(query);
    Events got;
    auto now = T0;
    if (split == Split::Whole) {
        d.feed(bytes, now);
        drain(d, now, got);
    } else {
        for (const char b : bytes) {
            d.feed(std::string_view(&b, 1), now);
            drain(d, now, got);
            now += 1ms;
        }
    }
    drain(d, now + kLongAfter, got);
    EXPECT_FALSE(d.deadline()) << "input left waiting";
    return got;
}

struct Case {
    std::string bytes;   // fixture notation
    std::string expect;  // fixture notation
};

void check_cases(const std::vector<Case>& cases, TermKind kind, unsigned char erase = 0x7F,
                 bool query = false) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string bytes = unescape(c.bytes);
        const Events want = expected(c.expect);
        EXPECT_EQ(decode(bytes, Split::Whole, kind, erase, query), want);
        EXPECT_EQ(decode(bytes, Split::Bytes, kind, erase, query), want);
    }
}

// ---- the measured terminals ------------------------------------------------------------

TEST(KeyDecoderFixture, EveryMeasuredRowDecodesWholeAndSplit) {
    const std::string text = test::read_file(test::fixture("terminal-keys.tsv"));
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#' || line.starts_with("source\t")) continue;
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        ASSERT_GE(f.size(), 4u) << line;
        SCOPED_TRACE(f[0] + " " + f[1] + " [" + f[2] + "]");
        const std::string bytes = unescape(f[2]);
        const Events want = expected(f[3]);
        EXPECT_EQ(decode(bytes, Split::Whole), want);
        EXPECT_EQ(decode(bytes, Split::Bytes), want);
        ++rows;
    }
    EXPECT_EQ(rows, 1964);
}

// ---- $TERM override tables -------------------------------------------------------------

TEST(KeyDecoderTerm, LinuxConsoleOverrides) {
    check_cases({{"\\e[[A", "F1"},         {"\\e[[B", "F2"},        {"\\e[[C", "F3"},
                 {"\\e[[D", "F4"},         {"\\e[[E", "F5"},        {"\\e[17~", "F6"},
                 {"\\e[23~", "SHIFT_F1"},  {"\\e[24~", "SHIFT_F2"}, {"\\e[25~", "SHIFT_F3"},
                 {"\\e[26~", "SHIFT_F4"},  {"\\e[28~", "SHIFT_F5"}, {"\\e[29~", "SHIFT_F6"},
                 {"\\e[31~", "SHIFT_F7"},  {"\\e[32~", "SHIFT_F8"}, {"\\e[33~", "SHIFT_F9"},
                 {"\\e[34~", "SHIFT_F10"}, {"\\e\\x09", "SHIFT_TAB"},
                 {"\\eOl", "Gray +"},      {"\\eOS", "Gray -"},     {"\\eOR", "Gray *"},
                 {"\\eOQ", "/"},           {"\\eOM", "Enter"},      {"\\e[1~", "Home"},
                 {"\\e[4~", "End"},        {"\\e[A", "Up"},         {"\\ea", "ALT_A"}},
                TermKind::Linux);
}

TEST(KeyDecoderTerm, RxvtOverrides) {
    check_cases({{"\\e[11~", "F1"},       {"\\e[12~", "F2"},        {"\\e[13~", "F3"},
                 {"\\e[14~", "F4"},       {"\\e[15~", "F5"},        {"\\e[23~", "SHIFT_F1"},
                 {"\\e[34~", "SHIFT_F10"}, {"\\e[11^", "CTRL_F1"},  {"\\e[2^", "CTRL_Ins"},
                 {"\\e[3$", "SHIFT_Del"}, {"\\e[5@", "CTRL_PgUp"}, {"\\e[7~", "Home"},
                 {"\\e[8~", "End"},       {"\\e[7$", "SHIFT_Home"}, {"\\e[8^", "CTRL_End"},
                 {"\\e[a", "SHIFT_Up"},   {"\\e[b", "SHIFT_Down"},  {"\\e[c", "SHIFT_Right"},
                 {"\\e[d", "SHIFT_Left"}, {"\\eOa", "CTRL_Up"},     {"\\eOb", "CTRL_Down"},
                 {"\\eOc", "CTRL_Right"}, {"\\eOd", "CTRL_Left"},   {"\\e\\e[A", "ALT_Up"},
                 {"\\e[Z", "SHIFT_TAB"},  {"\\e\\x09", "ALT_TAB"}},
                TermKind::Rxvt);
}

TEST(KeyDecoderTerm, XtermKeepsItsOwnMeaningOfTheOverriddenBytes) {
    check_cases({{"\\e[23~", "F11"}, {"\\e[24~", "F12"}, {"\\eOS", "F4"}, {"\\eOR", "F3"},
                 {"\\e\\x09", "ALT_TAB"}, {"\\eOa", "(none)"}, {"\\e[a", "(none)"}},
                TermKind::Xterm);
}

// ---- several events, timers -------------------------------------------------------------

TEST(KeyDecoderStream, SeveralEventsInOneRead) {
    check_cases({{"\\e[A\\e[1;5Bx\\e[<0;3;4M\\xc3\\xbc\\x01\\e[I\\eOP",
                  "Up CTRL_Down x mouse:left:press@2,3 ü CTRL_A focus-in F1"},
                 {"ab\\ec\\e[3~\\x7f", "a b ALT_C Del Backspace"}},
                TermKind::Xterm);

    // Complete events are ready at once, without waiting for any timer.
    KeyDecoder d;
    d.feed("\x1b[A\x1b[B", T0);
    EXPECT_FALSE(d.deadline());
    Events got;
    drain(d, T0, got);
    EXPECT_EQ(got, (Events{"Up", "Down"}));
}

TEST(KeyDecoderTimers, LoneEscWaitsForTheEscDelay) {
    struct Timer {
        std::chrono::milliseconds esc_delay;
        std::string bytes;
        std::chrono::milliseconds wait;  // deadline after the first byte
        Events result;
    };
    const Timer cases[] = {
        {25ms, "\x1b", 25ms, {"ESC"}},
        {100ms, "\x1b", 100ms, {"ESC"}},
        {25ms, "\x1b\x1b", 25ms, {"ESC"}},
        {25ms, "\x1b[", 500ms, {"ALT_["}},
        {25ms, "\x1bO", 500ms, {"ALT_O"}},
        {25ms, "\x1b[1;5", 500ms, {}},
        {25ms, "\x1b[<0;5", 500ms, {}},
        {25ms, "\xc3", 25ms, {"Ã"}},
        // A sequence never waits less than a lone ESC.
        {600ms, "\x1b[", 600ms, {"ALT_["}},
    };
    for (const Timer& c : cases) {
        SCOPED_TRACE(escape(c.bytes));
        KeyDecoder d(TermKind::Xterm, 0x7F, c.esc_delay);
        d.feed(c.bytes, T0);
        ASSERT_TRUE(d.deadline());
        EXPECT_EQ(*d.deadline(), T0 + c.wait);
        Events got;
        drain(d, T0 + c.wait - 1ms, got);
        EXPECT_TRUE(got.empty());
        drain(d, T0 + c.wait, got);
        EXPECT_EQ(got, c.result);
        EXPECT_FALSE(d.deadline());
        // Whatever was left half-read, the next key decodes cleanly.
        d.feed("x", T0 + 1s);
        got.clear();
        drain(d, T0 + 1s, got);
        EXPECT_EQ(got, (Events{"x"}));
    }
}

TEST(KeyDecoderTimers, EscFollowedByAByteInAnotherRead) {
    struct Step {
        std::chrono::milliseconds gap;
        Events result;
    };
    // Within the delay ESC a is Alt+a; later it is Esc, then a.
    for (const Step& s : {Step{10ms, {"ALT_A"}}, Step{24ms, {"ALT_A"}}, Step{25ms, {"ESC", "a"}},
                          Step{300ms, {"ESC", "a"}}}) {
        SCOPED_TRACE(s.gap.count());
        KeyDecoder d;
        d.feed("\x1b", T0);
        d.feed("a", T0 + s.gap);
        Events got;
        drain(d, T0 + s.gap, got);
        EXPECT_EQ(got, s.result);
    }
    // `ESC [` keeps waiting for its rest up to 500 ms after the ESC.
    KeyDecoder d;
    d.feed("\x1b", T0);
    d.feed("[", T0 + 20ms);
    EXPECT_EQ(d.deadline(), T0 + 500ms);
    d.feed("1;2A", T0 + 400ms);
    Events got;
    drain(d, T0 + 400ms, got);
    EXPECT_EQ(got, (Events{"SHIFT_Up"}));

    // With a long Esc delay, the rest of a sequence may come as late as a lone ESC may.
    KeyDecoder slow(TermKind::Xterm, 0x7F, 600ms);
    slow.feed("\x1b", T0);
    slow.feed("[", T0 + 550ms);
    EXPECT_EQ(slow.deadline(), T0 + 600ms);
    slow.feed("A", T0 + 590ms);
    got.clear();
    drain(slow, T0 + 590ms, got);
    EXPECT_EQ(got, (Events{"Up"}));
}

// A terminal may cut its output anywhere: reads fed whole or one byte at a time at the
// same instant must decode alike, whatever the timers do in between.
TEST(KeyDecoderTimers, ReadsCutAnywhereDecodeAlike) {
    struct Read {
        std::chrono::milliseconds at;
        std::string bytes;
    };
    struct Script {
        TermKind kind;
        unsigned char erase;
        std::chrono::milliseconds esc_delay;
        std::vector<Read> reads;
        Events want;
    };
    const Script cases[] = {
        // An invalid 4-byte start (F0 8D) must not hold back the character begun after it,
        // which waits from its own arrival.
        {TermKind::Xterm, 0x7F, 25ms, {{0ms, "\xf0"}, {20ms, "\x8d\xc8"}, {30ms, "\x8d"}}, {"ð", "ȍ"}},
        {TermKind::Xterm, 0x7F, 25ms, {{0ms, "\xe2"}, {20ms, "\xc3"}, {30ms, "\xbc"}}, {"â", "ü"}},
        // The same fault as found by fuzzing, with its reads and times.
        {TermKind::Rxvt, 0x08, 515ms,
         {{0ms, "\xfe\xf0"}, {514ms, "\x8d\xc8"}, {1028ms, "\x8d\x8f"}, {1542ms, "F\x0c"},
          {2056ms, "?\x88"}, {2570ms, "\x1a\x02"}, {3084ms, "\x02\x02"}},
         {"þ", "ð", "ȍ", "F", "CTRL_L", "?", "CTRL_Z", "CTRL_B", "CTRL_B", "CTRL_B"}},
    };
    for (const Script& c : cases) {
        for (const Split split : {Split::Whole, Split::Bytes}) {
            SCOPED_TRACE(escape(c.reads.front().bytes) + (split == Split::Whole ? " whole" : " bytes"));
            KeyDecoder d(c.kind, c.erase, c.esc_delay);
            Events got;
            for (const Read& r : c.reads) {
                if (split == Split::Whole) {
                    d.feed(r.bytes, T0 + r.at);
                } else {
                    for (const char b : r.bytes) d.feed(std::string_view(&b, 1), T0 + r.at);
                }
                drain(d, T0 + r.at, got);
            }
            drain(d, T0 + c.reads.back().at + kLongAfter, got);
            EXPECT_EQ(got, c.want);
        }
    }
}

// ---- paste --------------------------------------------------------------------------------

TEST(KeyDecoderPaste, MarkersQuietPeriodAndStrayEnd) {
    check_cases({{"\\e[200~hello world\\e[201~", "paste:hello world"},
                 {"\\e[200~a\\x0db\\x0a\\x09c\\e[201~", "paste:a\\x0db\\x0a\\x09c"},
                 {"\\e[200~x\\e[201~y\\e[201~", "paste:x\\e[201~y"},
                 {"\\e[200~\\e[A\\x03\\e[201~", "paste:\\e[A\\x03"},
                 {"\\e[200~\\e[201~", "paste:"},
                 {"\\e[200~x\\e[20\\e[201~", "paste:x\\e[20"},
                 {"\\e[201~a", "a"},
                 {"a\\e[201~\\e[201~b", "a b"}},
                TermKind::Xterm);
}

TEST(KeyDecoderPaste, ClosesAfterTwentyFiveMillisecondsOfQuiet) {
    // The tmux case in two reads: the second marker comes within the quiet period.
    {
        KeyDecoder d;
        d.feed("\x1b[200~x\x1b[201~", T0);
        EXPECT_EQ(d.deadline(), T0 + 25ms);
        Events got;
        drain(d, T0 + 24ms, got);
        EXPECT_TRUE(got.empty());
        d.feed("y\x1b[201~", T0 + 24ms);
        EXPECT_EQ(d.deadline(), T0 + 49ms);
        drain(d, T0 + 48ms, got);
        EXPECT_TRUE(got.empty());
        drain(d, T0 + 49ms, got);
        EXPECT_EQ(got, (Events{"paste:x\\e[201~y"}));
    }
    // A key typed after the quiet period is a key.
    {
        KeyDecoder d;
        d.feed("\x1b[200~x\x1b[201~", T0);
        d.feed("y", T0 + 30ms);
        Events got;
        drain(d, T0 + 30ms, got);
        EXPECT_EQ(got, (Events{"paste:x", "y"}));
    }
    // Keys typed within the quiet period, with no marker after them, are keys too.
    {
        KeyDecoder d;
        d.feed("\x1b[200~x\x1b[201~", T0);
        d.feed("\x1b[Ab", T0 + 10ms);
        Events got;
        drain(d, T0 + 34ms, got);
        EXPECT_TRUE(got.empty());
        drain(d, T0 + 35ms, got);
        EXPECT_EQ(got, (Events{"paste:x", "Up", "b"}));
    }
    // A paste whose end marker never comes ends after two seconds of silence.
    {
        KeyDecoder d;
        d.feed("\x1b[200~abc", T0);
        d.feed("def", T0 + 1s);
        EXPECT_EQ(d.deadline(), T0 + 1s + KeyDecoder::kPasteStall);
        Events got;
        drain(d, T0 + 2s, got);
        EXPECT_TRUE(got.empty());
        drain(d, T0 + 3s, got);
        EXPECT_EQ(got, (Events{"paste:abcdef"}));
    }
}

TEST(KeyDecoderPaste, OversizedPasteIsCappedAndInputGoesOn) {
    KeyDecoder d;
    const std::string chunk(64 * 1024, 'p');
    auto now = T0;
    d.feed("\x1b[200~", now);
    for (std::size_t fed = 0; fed < 2 * KeyDecoder::kMaxPaste; fed += chunk.size()) {
        d.feed(chunk, now += 1ms);
        ASSERT_LE(d.pending_bytes(), KeyDecoder::kMaxPaste);
    }
    d.feed("\x1b[201~", now);
    d.feed("q", now + 10ms);  // typed within the quiet period
    Events got;
    drain(d, now + 35ms, got);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "paste:" + std::string(KeyDecoder::kMaxPaste, 'p'));
    EXPECT_EQ(got[1], "q");
    EXPECT_EQ(d.pending_bytes(), 0u);
}

// ---- mouse, focus, replies -----------------------------------------------------------------

TEST(KeyDecoderMouse, SgrAndLegacyReports) {
    check_cases(
        {
            {"\\e[<0;10;5M", "mouse:left:press@9,4"},
            {"\\e[<2;1;1m", "mouse:right:release@0,0"},
            {"\\e[<1;10;5M", "mouse:middle:press@9,4"},
            {"\\e[<32;11;5M", "mouse:left:motion@10,4"},
            {"\\e[<34;11;6M", "mouse:right:motion@10,5"},
            {"\\e[<35;30;9M", "mouse:none:motion@29,8"},
            {"\\e[<64;12;6M", "mouse:wheel-up:press@11,5"},
            {"\\e[<65;12;6M", "mouse:wheel-down:press@11,5"},
            {"\\e[<4;10;5M", "mouse:left:press@9,4+shift"},
            {"\\e[<8;10;5m", "mouse:left:release@9,4+alt"},
            {"\\e[<16;10;5M", "mouse:left:press@9,4+ctrl"},
            {"\\e[<82;10;5M", "mouse:wheel-left:press@9,4+ctrl"},
            {"\\e[<28;7;3M", "mouse:left:press@6,2+shift+alt+ctrl"},
            // A release without a press is reported as it came (tmux drops quick presses).
            {"\\e[<2;10;5m\\e[<0;10;5m", "mouse:right:release@9,4 mouse:left:release@9,4"},
            // Huge coordinates are clamped, never overflow.
            {"\\e[<0;99999999999999999999;4294967296M", "mouse:left:press@65535,65535"},
            {"\\e[<0;0;0M", "mouse:left:press@0,0"},
            // Legacy X10 bytes: button+32, column+32, row+32, raw bytes even from 0x80 up.
            {"\\e[M *%", "mouse:left:press@9,4"},
            {"\\e[M#*%", "mouse:none:release@9,4"},
            {"\\e[M \\x98H\\e[M#\\x98H", "mouse:left:press@119,39 mouse:none:release@119,39"},
            {"\\e[M\"\\xff\\xff", "mouse:right:press@222,222"},
            {"\\e[M`*%\\e[Ma*%", "mouse:wheel-up:press@9,4 mouse:wheel-down:press@9,4"},
            {"\\e[M(*%", "mouse:left:press@9,4+alt"},
            {"\\e[M@+%", "mouse:left:motion@10,4"},
        },
        TermKind::Xterm);
}

TEST(KeyDecoderFocus, FocusInAndOut) {
    check_cases({{"\\e[I", "focus-in"}, {"\\e[O", "focus-out"}, {"\\e[O\\e[I", "focus-out focus-in"}},
                TermKind::Xterm);
}

TEST(KeyDecoderReplies, TakenAsRepliesOnlyWhileAQueryIsOutstanding) {
    struct Reply {
        std::string bytes, idle;
        Events asked;
    };
    const Reply cases[] = {
        {"\\e[1;2R", "SHIFT_F3", {"reply:\\e[1;2R"}},
        {"\\e[1;5R", "CTRL_F3", {"reply:\\e[1;5R"}},
        {"\\e[?1;2c", "(none)", {"reply:\\e[?1;2c"}},
        {"\\e[>84;0;0c", "(none)", {"reply:\\e[>84;0;0c"}},
        {"\\e[8;120;40t", "(none)", {"reply:\\e[8;120;40t"}},
        {"\\eP>|tmux 3.3a\\e\\\\", "ALT_P > | t m u x Space 3 . 3 a ALT_\\", {"reply:\\eP>|tmux 3.3a\\e\\\\"}},
        {"\\e]11;rgb:0000/0000/0000\\x07", "ALT_] 1 1 ; r g b : 0 0 0 0 / 0 0 0 0 / 0 0 0 0 CTRL_G",
         {"reply:\\e]11;rgb:0000/0000/0000\\x07"}},
        // Keys around a reply stay keys; Alt+P alone stays Alt+P.
        {"a\\e[12;40Rb", "a b", {"a", "reply:\\e[12;40R", "b"}},
        {"\\eP", "ALT_P", {"ALT_P"}},
        // An Esc held back by tmux just before a reply.
        {"\\e\\eP>|tmux 3.3a\\e\\\\", "ESC P > | t m u x Space 3 . 3 a ALT_\\",
         {"ESC", "reply:\\eP>|tmux 3.3a\\e\\\\"}},
    };
    for (const Reply& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string bytes = unescape(c.bytes);
        for (const Split split : {Split::Whole, Split::Bytes}) {
            EXPECT_EQ(decode(bytes, split, TermKind::Xterm, 0x7F, false), expected(c.idle));
            EXPECT_EQ(decode(bytes, split, TermKind::Xterm, 0x7F, true), c.asked);
        }
    }
}

// ---- single bytes ---------------------------------------------------------------------------

TEST(KeyDecoderBytes, BackspaceFollowsTheEraseByte) {
    check_cases({{"\\x7f", "Backspace"}, {"\\x08", "CTRL_BS"}, {"\\e\\x7f", "ALT_BS"}}, TermKind::Xterm, 0x7F);
    check_cases({{"\\x08", "Backspace"}, {"\\x7f", "CTRL_BS"}, {"\\e\\x08", "ALT_BS"}}, TermKind::Xterm, 0x08);
}

TEST(KeyDecoderBytes, ControlBytesC1CharactersAndInvalidUtf8) {
    check_cases(
        {
            // Bytes that stand for two keys decode as one fixed key.
            {"\\x00", "CTRL_Space"}, {"\\x09", "Tab"}, {"\\x0d", "Enter"}, {"\\x0a", "CTRL_J"},
            {"\\x1c", "CTRL_\\"}, {"\\x1d", "CTRL_]"}, {"\\x1e", "CTRL_^"}, {"\\x1f", "CTRL__"},
            {"\\x01\\x1a", "CTRL_A CTRL_Z"},
            // xterm's 8-bit Alt with a control key: the C1 characters.
            {"\\xc2\\x89", "ALT_TAB"}, {"\\xc2\\x9b", "ESC"}, {"\\xc2\\x81", "CTRL_A"},
            {"\\xc2\\x8d", "ALT_Enter"},
            // ESC prefix: Alt with letters and digits by QWERTZ scan code, punctuation by the
            // US key, anything else the character alone.
            {"\\ey\\ez\\eY", "ALT_Y ALT_Z ALT_Y"}, {"\\e1\\e0", "ALT_1 ALT_0"},
            {"\\e,\\e-", "ALT_, ALT_-"}, {"\\e+\\e!", "+ !"}, {"\\e\\xc3\\xbc", "ü"},
            {"\\e ", "ALT_Space"}, {"\\e\\x0d", "ALT_Enter"}, {"\\e\\x01", "CTRL_A"},
            {"\\e[\\x0d", "ALT_[ Enter"},
            // Stray bytes: 0x80-0x9F dropped, 0xA0 and up read as Latin-1.
            {"\\x80a\\x9f", "a"}, {"\\xe9t\\xe9", "é t é"}, {"\\xe6\\x97", "æ"},
            {"\\xf4\\x90\\x80\\x80", "ô"},
        },
        TermKind::Xterm);
}

TEST(KeyDecoderBytes, ModifiedKeyReports) {
    check_cases(
        {
            {"\\e[27;5;105~", "CTRL_I"}, {"\\e[27;5;104~", "CTRL_H"}, {"\\e[27;5;109~", "CTRL_M"},
            {"\\e[27;3;97~", "ALT_A"}, {"\\e[27;7;97~", "CTRL_A"}, {"\\e[27;2;97~", "A"},
            {"\\e[97;5u", "CTRL_A"}, {"\\e[97:65;6:1u", "CTRL_A"}, {"\\e[97;5:3u", "(none)"},
            {"\\e[57399u", "(none)"}, {"\\e[1;5P", "CTRL_F1"}, {"\\e[15;3~", "ALT_F5"},
            {"\\e[1;9A", "Up"}, {"\\eO5P", "CTRL_F1"}, {"\\e[1;5Z", "CTRL_TAB"},
            {"\\eO5j", "CTRL_Gray *"}, {"\\eO5k", "CTRL_Gray +"}, {"\\eO3m", "ALT_Gray -"},
            {"\\e[11~", "F1"}, {"\\e[14;2~", "SHIFT_F4"},
            {"\\e[99~", "(none)"}, {"\\e[1;2Y", "(none)"}, {"\\e[?25h", "(none)"},
        },
        TermKind::Xterm);
}

}  // namespace
}  // namespace vx
