// The colour scheme and its defaults: one table row per ColorRole slot with the colour
// menu's label and position and both default columns, and the colour picker's names.
#include "ui/colors.h"

namespace vx {

namespace {

struct RoleInfo {
    std::string_view label;
    int menuPosition;  // -1: not in the colour menu
    std::uint8_t colourDefault;
    std::uint8_t monoDefault;
};

// Slot 22 has no defaults: loading either column leaves it as it is.
constexpr RoleInfo kRoles[kColorSlots] = {
    {"^Message window", 9, 0x1E, 0x0F},
    {"E^xecutable files", 10, 0x1E, 0x0F},
    {"^Main window", 0, 0x17, 0x0F},
    {"M^ain window frame", 1, 0x1E, 0x0F},
    {"^Question window", 11, 0x71, 0x0F},
    {"", -1, 0x71, 0x0F},
    {"^Error window", 12, 0x4E, 0x0F},
    {"^Pulldown frame", 2, 0x3E, 0x0F},
    {"P^ulldown", 3, 0x30, 0x0F},
    {"^Act. filecursor", 13, 0x4F, 0x70},
    {"^Select files", 6, 0x0E, 0x70},
    {"S^elect direct.", 8, 0x70, 0x71},
    {"^Normalcolor", 14, 0x17, 0x0F},
    {"^Info window", 15, 0x71, 0x78},
    {"", -1, 0x71, 0x78},
    {"^Hotkey", 5, 0x0F, 0x70},
    {"Pu^lldown line", 4, 0x0E, 0x70},
    {"^Directories", 7, 0x1B, 0x78},
    {"^Tree window", 16, 0x17, 0x0F},
    {"Tree ^frame", 17, 0x1E, 0x0F},
    {"^Lineeditor", 18, 0x17, 0x0F},
    {"^Background", 19, 0x17, 0x70},
    {"", -1, 0, 0},
};
constexpr int kSlotsWithDefaults = 22;

// The colour picker's texts; "Ligth blue" is how the program has always spelled it.
constexpr std::string_view kColourNames[16] = {
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Light grey",    "Dark grey", "Ligth blue", "Light green", "Light cyan",
    "Light red", "Light magenta", "Yellow",    "White",
};

ColorScheme defaultScheme() {
    ColorScheme s{};
    for (int i = 0; i < kSlotsWithDefaults; ++i) s[i] = kRoles[i].colourDefault;
    return s;
}

const RoleInfo* info(ColorRole r) {
    const int i = static_cast<int>(r);
    return i >= 0 && i < kColorSlots ? &kRoles[i] : nullptr;
}

}  // namespace

ColorScheme& colorScheme() {
    static ColorScheme scheme = defaultScheme();
    return scheme;
}

void loadColourDefaults(int kind) {
    ColorScheme& s = colorScheme();
    for (int i = 0; i < kSlotsWithDefaults; ++i)
        s[i] = kind == 1 ? kRoles[i].monoDefault : kRoles[i].colourDefault;
}

std::string_view colorRoleLabel(ColorRole r) {
    const RoleInfo* i = info(r);
    return i ? i->label : std::string_view();
}

int colorRoleMenuPosition(ColorRole r) {
    const RoleInfo* i = info(r);
    return i ? i->menuPosition : -1;
}

std::string_view colourName(int n) {
    return n >= 0 && n < 16 ? kColourNames[n] : std::string_view();
}

}  // namespace vx
