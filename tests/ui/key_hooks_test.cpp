// The key reader's hooks into the toolkit: F1 before help exists, the macro messages
// and the "Replay: " count.
#include <gtest/gtest.h>

#include "ui/key_hooks.h"
#include "ui_test_support.h"

namespace vx {
namespace {

TEST(KeyHooks, HelpSaysNotAvailableAndF1InsideOnlyBeeps) {
    test::UiScreen ui;
    installToolkitKeyHooks();
    bool seen = false;
    ui.console.set_dry_handler([&] {
        // The box is up and waits for a key: look, then go on (the box gets Esc).
        seen = ui.console.find_text(" Not available yet ").has_value();
        ui.console.push_key(KeyCode('q'));
    });
    const int beeps = ui.console.beeps();
    ui.keys("F1 F1");  // the second F1 arrives inside the box
    EXPECT_EQ(key_reader().get_key(), KeyCode('q'));
    EXPECT_TRUE(seen);
    EXPECT_EQ(ui.console.beeps(), beeps + 1);
    EXPECT_FALSE(ui.console.find_text(" Not available yet ").has_value()) << "the box closed";
}

TEST(KeyHooks, ReplayAsksForACount) {
    test::UiScreen ui;
    installToolkitKeyHooks();
    ui.keys("ALT_1 a b ALT_1");
    EXPECT_EQ(key_reader().get_key(), KeyCode('a'));
    EXPECT_EQ(key_reader().get_key(), KeyCode('b'));
    // ALT_2 opens "Replay: " with "1"; the first key replaces it.
    ui.keys("ALT_2 3 Enter");
    std::string got;
    for (int i = 0; i < 6; ++i) got += static_cast<char>(key_reader().get_key().value());
    EXPECT_EQ(got, "ababab");
    EXPECT_FALSE(key_reader().replaying());
}

}  // namespace
}  // namespace vx
