// Editing Vormix's own files: a missing file is written from its built-in text before
// the editor opens it, an existing one is opened as it is, and a file that cannot be
// written is reported without opening the editor.
#include "shell/editor_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "../ui/ui_test_support.h"
#include "editor/edit_buffer.h"
#include "test_support.h"
#include "ui/modal_loop.h"

namespace vx {
namespace {

TEST(EditOwnFile, MissingFilesStartFromTheBuiltInText) {
    struct Case {
        const char* name;
        bool exists;
        std::string before;
        std::string expected;  // the file afterwards
        std::string shown;     // a text the editor showed
    };
    const std::vector<Case> cases = {
        {"missing: the built-in text", false, "", "[built-in]\nxdg-open\n", "[built-in]"},
        {"present: kept as it is", true, "mine\n", "mine\n", "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "vormix.pre";
        if (c.exists) dir.write("vormix.pre", c.before);
        test::UiScreen ui;
        std::string shown;
        set_key_wait_hook([&] {
            if (ui.console.pending() > 0) return;
            shown = ui.console.screen_text();
            ui.keys("F3");
        });
        edit_own_file(path, [] { return std::string("[built-in]\nxdg-open\n"); });
        set_key_wait_hook({});
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(test::read_file(path), c.expected);
        EXPECT_TRUE(editor::edited_files().empty());
    }
}

TEST(EditOwnFile, AFileThatCannotBeWrittenIsReported) {
    test::TempDir dir;
    // The parent is a file: nothing can be made below it.
    dir.write("blocker", "x");
    const std::string path = dir / "blocker/vormix.ase";
    test::UiScreen ui;
    std::string box;
    ui.console.set_dry_handler([&] { box = ui.console.screen_text(); });
    set_key_wait_hook([&] { ADD_FAILURE() << "the editor opened"; ui.keys("F3"); });
    edit_own_file(path, [] { return std::string("defaults\n"); });
    set_key_wait_hook({});
    EXPECT_NE(box.find("File Open Error, Access denied"), std::string::npos) << box;
    EXPECT_TRUE(editor::edited_files().empty());
}

}  // namespace
}  // namespace vx
