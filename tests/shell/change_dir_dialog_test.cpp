// The quick directories on a headless screen: look-ups by number and by CTRL_F key,
// refused over-long paths, the " Define Directories " pages and the " Change Directory "
// choice.
#include "shell/change_dir_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "ui/line_editor.h"

namespace vx {
namespace {

// Fixture that resets the setup record and the line editor both before and after each test, so
// quick directories stored by one test never reach the next; the UiScreen member is the headless
// console the dialogs draw on and read their queued keys from.
class ChangeDirDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSetup();
        resetLineEditorForTests();
    }
    void TearDown() override {
        resetSetup();
        resetLineEditorForTests();
    }
    // Stores a quick directory and fails the test, reporting the slot number, when
    // storeQuickDirectory refuses it; an ASSERT inside a helper returns only from the helper, so
    // the calling test goes on running.
    static void set(int n, const std::string& path) {
        ASSERT_TRUE(storeQuickDirectory(n, path)) << n;
    }

    test::UiScreen ui;
};

TEST_F(ChangeDirDialogTest, LooksUpByNumberAndByCtrlFunctionKey) {
    set(1, "/home/ana");
    set(10, "/srv/data");
    set(11, "/page/two");
    set(30, "/page/three");
    struct Case {
        int n;
        std::optional<std::string> want;
    };
    // Slots 1 and 30 are the ends of the accepted range, and 0, 31 and -1 lie outside it and read
    // as no directory; slot 2 was never set, so it reads as empty too.
    const Case byNumber[] = {{0, {}},           {1, "/home/ana"},    {2, {}},  {10, "/srv/data"},
                             {11, "/page/two"}, {30, "/page/three"}, {31, {}}, {-1, {}}};
    for (const Case& c : byNumber) EXPECT_EQ(quickDirectory(c.n), c.want) << c.n;
    // Slots map onto two setup arrays: 1 to 10 go to directories1 at index n-1, and 11 to 30 go to
    // directories23 at index n-11, so slot 10 is directories1[9], slot 11 is directories23[0] and
    // slot 30 is directories23[19].
    EXPECT_EQ(fieldText(setup().directories1[9]), "/srv/data");
    EXPECT_EQ(fieldText(setup().directories23[0]), "/page/two");
    EXPECT_EQ(fieldText(setup().directories23[19]), "/page/three");

    struct KeyCase {
        KeyCode key;
        std::optional<std::string> want;
    };
    // Only CTRL_F keys choose a slot, with CtrlF(n) giving slot n; F1, SHIFT_F10 and Enter give
    // nothing even though slots 1 and 10 are set.
    const KeyCase byKey[] = {{keys::CtrlF(1), "/home/ana"},  {keys::CtrlF(2), {}},
                             {keys::CtrlF(10), "/srv/data"}, {keys::F(1), {}},
                             {keys::ShiftF(10), {}},         {keys::Enter, {}}};
    for (const KeyCase& c : byKey) EXPECT_EQ(quickDirectoryForKey(c.key), c.want) << c.key.value();
}

TEST_F(ChangeDirDialogTest, OverlongPathIsRefusedWithMessageNeverCut) {
    std::string twoByte;  // 40 two-byte characters: 80 bytes
    for (int i = 0; i < 40; ++i) twoByte += "\xC3\xBC";
    struct Case {
        std::string path;
        bool stored;
    };
    // The limit is counted in bytes, not characters. Forty two-byte characters are exactly 80
    // bytes and fit. One more byte on either path makes 81, and that path is refused.
    const Case cases[] = {
        {"/" + std::string(79, 'a'), true},   // 80 bytes fit
        {twoByte, true},                      // 80 bytes of UTF-8
        {"/" + std::string(80, 'a'), false},  // 81 bytes
        {twoByte + "a", false},
    };
    for (const Case& c : cases) {
        set(4, "/old");
        bool shown = false;
        // The message is only on screen while the dialog waits on an empty input queue, so it is
        // looked for inside the dry handler; the handler is cleared after each case.
        ui.console.set_dry_handler([&] { shown = ui.console.find_text("too long").has_value(); });
        EXPECT_EQ(storeQuickDirectory(4, c.path), c.stored) << c.path;
        EXPECT_EQ(shown, !c.stored) << c.path;
        EXPECT_EQ(quickDirectory(4), c.stored ? c.path : "/old") << c.path;
        ui.console.set_dry_handler({});
    }
}

TEST_F(ChangeDirDialogTest, DefineDialogShowsItsTextsAndStoresEachPage) {
    set(1, "/first");
    set(12, "/second");
    ui.console.set_dry_handler([&] {
        for (const char* text : {" Define Directories ", "CTRL-F01  : /first", "CTRL-F10  : ",
                                 "More Directories", "< RETURN > < TAB > < SHIFT TAB > < ESC >"})
            EXPECT_TRUE(ui.console.find_text(text).has_value()) << text;
    });
    // The handler inspects page 1 while it is drawn, and with no keys queued the dialog ends as if
    // ESC were pressed.
    EXPECT_EQ(runDefineDirectoriesDialog(), keys::Esc);  // a dry queue reads as ESC
    ui.console.set_dry_handler({});

    // Page 1, field 1; Up wraps to "More Directories"; page 2, field 2 replaces "/second".
    ui.console.push_bytes("/srv");
    // Enter on "More Directories" opens page 2, and Down moves from its first field to its second,
    // where "/opt" is typed over "/second".
    ui.keys("Up Enter Down");
    ui.console.push_bytes("/opt");
    ui.keys("Enter");
    // The last Enter accepts the dialog and returns that key. A pending count of zero shows every
    // queued byte and key was used. Slot 2 stays empty because nothing was typed into it.
    EXPECT_EQ(runDefineDirectoriesDialog(), keys::Enter);
    EXPECT_EQ(ui.console.pending(), 0u);
    EXPECT_EQ(quickDirectory(1), "/srv");
    EXPECT_EQ(quickDirectory(2), std::nullopt);
    EXPECT_EQ(quickDirectory(12), "/opt");
    EXPECT_EQ(fieldText(setup().directories23[1]), "/opt");
}

TEST_F(ChangeDirDialogTest, ChangeDialogReturnsTheChosenDirectoryOfAnyPage) {
    set(1, "/one");
    set(3, "/three");
    set(11, "/page2");
    struct Case {
        const char* keys;
        std::optional<std::string> want;
    };
    // Each string starts on page 1, where empty slots are not listed: Down reaches "/three" and
    // Down Down reaches "More Directories". In the fourth case, "/page2" is followed by "More
    // Directories", page 3 holds only that entry, and Enter there returns to page 1, where Enter
    // picks "/one".
    const Case cases[] = {
        {"Enter", "/one"},
        {"Down Enter", "/three"},
        {"Down Down Enter Enter", "/page2"},                 // More Directories, then page 2
        {"Down Down Enter Down Enter Enter Enter", "/one"},  // page 3 is empty, back to 1
        {"ESC", std::nullopt},
        {"Down Down Enter ESC", std::nullopt},
    };
    for (const Case& c : cases) {
        ui.keys(c.keys);
        EXPECT_EQ(runChangeDirectoryDialog(), c.want) << c.keys;
        // Each case must use up its whole key string, so no leftover key leaks into the next case.
        EXPECT_EQ(ui.console.pending(), 0u) << c.keys;
    }

    // With nothing queued, the handler sees page 1 as drawn, with its set slots and the "More
    // Directories" entry but not the page-2 slot 11; the dry queue then ends the dialog with no
    // directory.
    ui.console.set_dry_handler([&] {
        for (const char* text : {" Change Directory ", "/one", "/three", "More Directories"})
            EXPECT_TRUE(ui.console.find_text(text).has_value()) << text;
        EXPECT_FALSE(ui.console.find_text("/page2").has_value());
    });
    EXPECT_EQ(runChangeDirectoryDialog(), std::nullopt);
}

}  // namespace
}  // namespace vx
