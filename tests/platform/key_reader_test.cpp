// The key reader over the headless console: macro recorder, mouse zones and clicks,
// focus, paste, global keys and the rate-limited break-in poll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_console.h"
#include "platform/key_reader.h"
#include "platform/screen.h"

namespace vx {
namespace {

struct ReaderFixture : ::testing::Test {
    HeadlessConsole console{80, 25};
    KeyReader reader{console};
    std::vector<std::string> messages;

    void SetUp() override {
        reset_screen_for_tests(&console);
        reader.hooks().message = [this](const std::string& m, int) { messages.push_back(m); };
    }
    void TearDown() override { reset_screen_for_tests(nullptr); }

    // Queues keys, then reads `n` keys through get_key.
    std::vector<KeyCode> read(int n) {
        std::vector<KeyCode> got;
        for (int i = 0; i < n; ++i) got.push_back(reader.get_key());
        return got;
    }
    static std::string sgr(int b, int x, int y, bool press = true) {
        return "\x1b[<" + std::to_string(b) + ";" + std::to_string(x) + ";" + std::to_string(y) +
               (press ? "M" : "m");
    }
};

TEST_F(ReaderFixture, MacroKeepsFirst512KeysAndStops) {
    console.push_key(keys::Alt('1'));
    for (int i = 0; i < 600; ++i) console.push_key(KeyCode(0x20 + static_cast<unsigned>(i % 90)));
    const auto delivered = read(600);  // every typed key is still delivered
    EXPECT_EQ(delivered[0], KeyCode(0x20));
    EXPECT_FALSE(reader.recording());
    EXPECT_EQ(reader.macro_length(), 512u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Macro starts");
    EXPECT_EQ(messages[1], " Macro too long, stopped ");

    console.push_key(keys::Alt('3'));
    const auto replayed = read(512);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(replayed[i], KeyCode(0x20 + static_cast<unsigned>(i % 90))) << i;
    EXPECT_FALSE(reader.replaying());
}

TEST_F(ReaderFixture, ReplayCountEscAndUndefinedMacro) {
    console.push_keys({keys::Alt('3')});  // nothing recorded yet
    console.push_key(KeyCode('x'));
    EXPECT_EQ(reader.get_key(), KeyCode('x'));
    EXPECT_EQ(messages.back(), "Macro not defined");

    console.push_keys({keys::Alt('1'), KeyCode('a'), keys::Down, keys::Alt('1')});
    console.push_key(KeyCode('y'));
    EXPECT_EQ(read(3), (std::vector<KeyCode>{KeyCode('a'), keys::Down, KeyCode('y')}));
    EXPECT_EQ(reader.macro_length(), 2u);
    EXPECT_EQ(messages.back(), "Macro ends");

    reader.hooks().ask_replay_count = [] { return std::optional<int>(3); };
    console.push_key(keys::Alt('2'));
    EXPECT_EQ(read(6), (std::vector<KeyCode>{KeyCode('a'), keys::Down, KeyCode('a'), keys::Down,
                                             KeyCode('a'), keys::Down}));
    EXPECT_FALSE(reader.replaying());

    // Esc typed during a replay stops it at once and yields key 0.
    console.push_key(keys::Alt('2'));
    EXPECT_EQ(reader.get_key(), KeyCode('a'));
    console.push_key(keys::Esc);
    EXPECT_EQ(reader.get_key(), KeyCode());
    EXPECT_FALSE(reader.replaying());
}

TEST_F(ReaderFixture, MouseZonesClicksAndWheel) {
    reader.install_mouse_zones({
        MouseZone::classic(0, 101, 79, 101, 0x0444, 0x0555),  // last row, bottom-relative
        MouseZone::classic(0, 2, 39, 20, 0x0503, 0x0600),       // a panel entry zone
        MouseZone::classic(40, 2, 79, 20, 0xFE0D, 0x0700),
        MouseZone::classic(0, 0, 79, 0, 0x0111, 0, 255),        // switched off
        MouseZone::classic(0, 255, 0, 0, 0x0999, 0),
    });
    const KeyCode sentinel('z');
    auto click = [&](int b, int x, int y) {
        console.push_bytes(sgr(b, x, y) + sgr(b, x, y, false));
        console.push_key(sentinel);
        const KeyCode k = reader.get_key();
        if (k != sentinel) {
            EXPECT_EQ(reader.get_key(), sentinel);
        }
        return k;
    };
    EXPECT_EQ(click(0, 5, 25), KeyCode(0x0444));   // row 24 = 101 on 25 rows
    EXPECT_EQ(reader.mouse_y(), 24);
    EXPECT_EQ(click(0, 5, 4), KeyCode(0x0503));
    EXPECT_EQ(click(0, 5, 4), keys::Enter);        // double click on a 0x05xx zone
    EXPECT_EQ(click(0, 50, 4), KeyCode(0xFE0D));
    EXPECT_EQ(click(0, 50, 4), KeyCode(0x7E0D));   // double click on 0xFE0D
    EXPECT_EQ(click(0, 5, 1), KeyCode(0x0999));    // switched-off zone: the default record
    EXPECT_EQ(click(16, 5, 10), KeyCode(0x0503 + 0x0300));  // Ctrl held
    EXPECT_EQ(click(8, 5, 12), KeyCode(0x0503 + 0x0700));   // Alt held
    EXPECT_EQ(click(2, 5, 6), KeyCode(0x0600));    // right button
    // Dragging with the right button fires once per row.
    console.push_bytes(sgr(2, 6, 8) + sgr(34, 7, 8) + sgr(34, 8, 9) + sgr(2, 8, 9, false));
    console.push_key(sentinel);
    EXPECT_EQ(read(3), (std::vector<KeyCode>{KeyCode(0x0600), KeyCode(0x0600), sentinel}));
    // A release without a press and the middle button give nothing; the wheel scrolls.
    console.push_bytes(sgr(0, 3, 3, false) + sgr(1, 3, 3) + sgr(64, 3, 3) + sgr(65, 3, 3));
    console.push_key(sentinel);
    EXPECT_EQ(read(3), (std::vector<KeyCode>{keys::WheelUp, keys::WheelDown, sentinel}));
}

TEST_F(ReaderFixture, FocusPasteAndGlobalKeys) {
    console.push_bytes("\x1b[I\x1b[200~two words\x1b[201~");
    EXPECT_EQ(reader.get_key(), keys::WakeUp);
    EXPECT_EQ(reader.get_key(), keys::Paste);
    EXPECT_EQ(reader.take_paste(), "two words");

    // F12 repaints and is not delivered; F1 goes to the help hook.
    int helps = 0;
    reader.hooks().help = [&] { ++helps; };
    const int before = console.invalidations();
    console.push_keys({keys::F(12), keys::F(1), KeyCode('q')});
    EXPECT_EQ(reader.get_key(), KeyCode('q'));
    EXPECT_GT(console.invalidations(), before);
    EXPECT_EQ(helps, 1);

    // Alt-F7 is the user menu in the VORMIX layout only.
    int menus = 0;
    reader.hooks().user_menu = [&] { ++menus; };
    console.push_keys({keys::AltF(7), KeyCode('q')});
    EXPECT_EQ(reader.get_key(), KeyCode('q'));
    EXPECT_EQ(menus, 1);
    reader.set_key_layout(1);
    console.push_key(keys::AltF(7));
    EXPECT_EQ(reader.get_key(), keys::AltF(7));

    // A wake-up injected while suppressed is not posted; the next get_key ends the
    // suppression, so a later one arrives.
    reader.suppress_wakeup();
    reader.inject_wakeup();
    console.push_key(KeyCode('r'));
    EXPECT_EQ(reader.get_key(), KeyCode('r'));
    reader.inject_wakeup();
    EXPECT_EQ(reader.get_key(), keys::WakeUp);
}

TEST_F(ReaderFixture, BreakInPollIsRateLimited) {
    EXPECT_FALSE(reader.break_requested());  // first call polls: nothing there
    console.push_key(keys::Esc);
    int calls = 1;
    while (!reader.break_requested()) ASSERT_LT(++calls, 5000);
    // Either 1,024 calls or 50 ms passed before the key was looked at.
    EXPECT_GT(calls, 1);
    console.push_key(keys::Ctrl('c'));
    calls = 0;
    while (!reader.break_requested()) ASSERT_LT(++calls, 5000);
    // Keys typed ahead that are not a break survive the poll, in order.
    console.push_keys({KeyCode('a'), keys::F(5)});
    calls = 0;
    while (console.pending() > 0) {
        EXPECT_FALSE(reader.break_requested());
        ASSERT_LT(++calls, 5000);
    }
    EXPECT_EQ(reader.get_key(), KeyCode('a'));
    EXPECT_EQ(reader.get_key(), keys::F(5));
}

TEST_F(ReaderFixture, EscTimerResolvesALoneEsc) {
    console.push_bytes("\x1b");
    console.push_key(KeyCode('q'));
    console.push_bytes("\x1b" "a");
    EXPECT_EQ(reader.get_key(), keys::Esc);
    EXPECT_EQ(reader.get_key(), KeyCode('q'));
    EXPECT_EQ(reader.get_key(), keys::Alt('a'));
}

}  // namespace
}  // namespace vx
