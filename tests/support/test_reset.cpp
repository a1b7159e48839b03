// Every test starts from the program's first state. A listener puts the menus, windows,
// colours, line editor, histories, error box, settings, drive table and signal flags
// back before each test, so that no test depends on what an earlier one (or an earlier
// round of --gtest_repeat, in any --gtest_shuffle order) left behind.
#include <gtest/gtest.h>

#include "config/setup_file.h"
#include "panels/drives_ui.h"
#include "platform/signals.h"
#include "ui/colors.h"
#include "ui/history.h"
#include "ui/line_editor.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx::test {
namespace {

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        resetMenus();
        resetErrorBoxForTests();
        resetWindowsForTests();
        resetLineEditorForTests();
        resetHistoryForTests();
        colorScheme().fill(0);
        loadColourDefaults(0);
        resetSetup();
        install_drive_table(nullptr);
        signals::reset_flags_for_tests();
    }
};

// Registered while the test binary starts, before main runs the tests.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace
}  // namespace vx::test
