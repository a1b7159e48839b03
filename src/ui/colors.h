// The colour scheme: 23 attribute slots (ColorRole) with their colour and monochrome
// defaults, and the names of the sixteen colours.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vx {

enum class ColorRole : int {
    Message = 0,
    Executable = 1,
    Main = 2,
    MainFrame = 3,
    Question = 4,
    Unused5 = 5,
    Error = 6,
    PulldownFrame = 7,
    Pulldown = 8,
    FileCursor = 9,
    SelectFiles = 10,
    SelectDirectory = 11,
    NormalColor = 12,
    Info = 13,
    Unused14 = 14,
    Hotkey = 15,
    PulldownLine = 16,
    Directories = 17,
    Tree = 18,
    TreeFrame = 19,
    LineEditor = 20,
    Background = 21,
    Unused22 = 22,
};

constexpr int kColorSlots = 23;
using ColorScheme = std::array<std::uint8_t, kColorSlots>;

// The program's scheme (stored at the start of the setup record).
ColorScheme& colorScheme();
inline std::uint8_t colour(ColorRole r) { return colorScheme()[static_cast<int>(r)]; }

// Kind 1 loads the monochrome column, anything else the colour column (slots 0-21).
void loadColourDefaults(int kind);

// The colour menu's labels, by slot ("" for the three unlabelled ones), and the menu
// position of each slot (-1 for none).
std::string_view colorRoleLabel(ColorRole r);
int colorRoleMenuPosition(ColorRole r);
// "Black", "Blue", ... "White" (with the program's own spelling of "Ligth blue").
std::string_view colourName(int n);

}  // namespace vx
