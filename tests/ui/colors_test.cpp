// The colour scheme: both default columns, the untouched spare slot, the colour menu's
// labels and positions, and the colour names.
#include "ui/colors.h"

#include <gtest/gtest.h>

#include <set>

namespace vx {
namespace {

// Each pass stores 0x55 in the spare slot Unused22 before loading, and that value must still be
// there afterwards. Kind 1 expects the mono column and kinds 0 and 2 the colour column: Main reads
// 0x0F after kind 1 and 0x17 after the other two.
TEST(ColorsTest, DefaultsLoadEitherColumnAndLeaveTheSpareSlot) {
    struct Case {
        ColorRole role;
        std::uint8_t colour, mono;
    };
    const Case cases[] = {
        {ColorRole::Message, 0x1E, 0x0F},         {ColorRole::Main, 0x17, 0x0F},
        {ColorRole::Error, 0x4E, 0x0F},           {ColorRole::FileCursor, 0x4F, 0x70},
        {ColorRole::SelectDirectory, 0x70, 0x71}, {ColorRole::Info, 0x71, 0x78},
        {ColorRole::Unused14, 0x71, 0x78},        {ColorRole::Hotkey, 0x0F, 0x70},
        {ColorRole::Directories, 0x1B, 0x78},     {ColorRole::Background, 0x17, 0x70},
    };
    for (int kind : {0, 1, 2}) {
        colorScheme()[static_cast<int>(ColorRole::Unused22)] = 0x55;
        loadColourDefaults(kind);
        for (const Case& c : cases)
            EXPECT_EQ(colour(c.role), kind == 1 ? c.mono : c.colour) << static_cast<int>(c.role);
        EXPECT_EQ(colour(ColorRole::Unused22), 0x55);
    }
    // The scheme is shared state, so the colour column is loaded again for the tests that follow.
    loadColourDefaults(0);
}

// A slot has a menu position exactly when it has a label. Twenty distinct non-negative positions
// with 19 as the largest means each position from 0 to 19 is used once.
TEST(ColorsTest, MenuOffersTwentyLabelledSlotsOnce) {
    std::set<int> positions;
    int labelled = 0;
    for (int i = 0; i < kColorSlots; ++i) {
        const auto role = static_cast<ColorRole>(i);
        const int pos = colorRoleMenuPosition(role);
        EXPECT_EQ(pos < 0, colorRoleLabel(role).empty()) << i;
        if (pos >= 0) {
            ++labelled;
            positions.insert(pos);
        }
    }
    EXPECT_EQ(labelled, 20);
    EXPECT_EQ(positions.size(), 20u);
    EXPECT_EQ(*positions.rbegin(), 19);
    EXPECT_EQ(colorRoleLabel(ColorRole::MainFrame), "M^ain window frame");
    EXPECT_EQ(colorRoleMenuPosition(ColorRole::Background), 19);
    EXPECT_EQ(colorRoleMenuPosition(ColorRole::Unused5), -1);
}

TEST(ColorsTest, ColourNamesKeepTheProgramsSpelling) {
    EXPECT_EQ(colourName(0), "Black");
    EXPECT_EQ(colourName(7), "Light grey");
    // The expected text matches the program's own spelling letter for letter.
    EXPECT_EQ(colourName(9), "Ligth blue");
    EXPECT_EQ(colourName(15), "White");
    // Sixteen names, 0 to 15, exist; index 16 gives the empty string.
    EXPECT_EQ(colourName(16), "");
}

}  // namespace
}  // namespace vx
