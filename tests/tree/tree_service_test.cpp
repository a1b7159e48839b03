// The program's tree chooser over a panel window on a headless screen.
#include "shell/tree_service.h"

#include <gtest/gtest.h>

#include <string>

#include "../ui/ui_test_support.h"
#include "ui/window.h"

namespace vx {
namespace {

// "t" hands the chooser the panel window's place as Window keeps it. The chooser's
// double frame must lie exactly on the panel's cells, whatever the screen size and
// whichever panel: its top corners on the panel's, its left side on the panel's first
// column, and the menu bar row and the column left of the panel untouched.
TEST(TreeChooser, OpensExactlyOverThePanelWindow) {
    struct Case {
        int columns, rows;
        bool right_panel;
    };
    const Case cases[] = {{160, 50, false}, {160, 50, true}, {80, 24, false}, {80, 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                     (c.right_panel ? " right" : " left"));
        test::UiScreen ui(c.columns, c.rows);
        reset_tree_service_for_tests();
        // A tree already read, so the chooser needs no scan: the root and one directory.
        TreeNode& root = program_tree();
        root.name = "/";
        insert_after(root, "etc", 1);

        // The panels lie below the menu bar and the drive bar, one half each.
        const int half = c.columns / 2;
        WindowSlot panel;
        ASSERT_EQ(openWindow(panel, c.right_panel ? half + 1 : 1, 3, half, c.rows - 4, 0x07, 0x07,
                             ClearOnOpen),
                  0);
        const Rect place{panel->left, panel->top, panel->width, panel->height};
        const std::string menu_row = ui.row(0);

        bool looked = false;
        ui.console.set_dry_handler([&] {
            if (looked) return;
            looked = true;
            const int right = place.x + place.w - 1;
            EXPECT_EQ(ui.text(place.x, place.y, 1), "╔");
            EXPECT_EQ(ui.text(right, place.y, 1), "╗");
            EXPECT_EQ(ui.text(place.x, place.y + 1, 1), "║");
            EXPECT_EQ(ui.text(right, place.y + 1, 1), "║");
            EXPECT_EQ(ui.row(0), menu_row);
            if (place.x > 0) {
                EXPECT_EQ(ui.text(place.x - 1, place.y, 1), " ");
            }
        });
        EXPECT_EQ(pick_directory("/", place, KeyLayout::Vormix), std::nullopt);
        EXPECT_TRUE(looked);
        destroyWindow(panel);
        reset_tree_service_for_tests();
    }
}

}  // namespace
}  // namespace vx
