// The grey keypad keys in the COMMANDER layout: the command line hands them to the loop,
// whose translation turns them into select, deselect and invert, while "+", "-" and "*"
// typed on the main keyboard stay command-line text. Under the other layouts the grey
// keys type their characters.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/setup_file.h"
#include "shell/command_table.h"
#include "shell/layout_translation.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "../ui/ui_test_support.h"

namespace vx {
namespace {

TEST(CommanderKeys, TheCommandLineHandsTheGreyKeysToTheLoop) {
    struct Case {
        KeyLayout layout;
        const char* keys;
        KeyCode ends;                      // the key that ended the command line
        std::string text;                  // what the command line holds then
        std::optional<CommandId> command;  // what the loop makes of that key
    };
    const Case cases[] = {
        {KeyLayout::Commander, "Gray +", keys::GrayPlus, "", CommandId::Select},
        {KeyLayout::Commander, "Gray -", keys::GrayMinus, "", CommandId::DeselectGroup},
        {KeyLayout::Commander, "Gray *", keys::GrayStar, "", CommandId::InvertSelection},
        {KeyLayout::Commander, "CTRL_Gray +", keys::CtrlGrayPlus, "", CommandId::SelectAll},
        {KeyLayout::Commander, "l s Space + - * Enter", keys::Enter, "ls +-*", std::nullopt},
        {KeyLayout::Vormix, "Gray + Gray - Gray * Enter", keys::Enter, "+-*", std::nullopt},
    };
    test::UiScreen ui;
    resetSetup();
    install_line_editor_layout_hook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        setup().keyLayout = static_cast<std::int16_t>(c.layout);
        std::string text;
        ui.keys(c.keys);
        EXPECT_EQ(commandInputLine(text, "/home", 1, 24, 80, 262, 3), c.ends);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(ui.console.pending(), 0u);  // every key was read
        closeCommandInputLine();
        if (!c.command) continue;
        const Command* command = lookup(c.layout, translate(c.layout, c.ends, {}));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->id, *c.command);
    }
    lineEditHooks().keyLayout = {};
    resetSetup();
}

}  // namespace
}  // namespace vx
