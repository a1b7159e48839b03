// The toolkit's two writable mouse zone tables: the yes/no table (two buttons) and the
// dialog zone table (32 zones) shared by choice boxes, input dialogs, forms and menus.
#pragma once

#include <vector>

#include "platform/mouse_zone.h"

namespace vx {

constexpr int kDialogZones = 32;

// Two zones and the terminator.
std::vector<MouseZone>& yesNoZones();
// 32 zones and the terminator.
std::vector<MouseZone>& dialogZones();
// Makes every dialog zone empty (switched off) again; the terminator stays.
void clearDialogZones();
// Installs the table with the key reader (when there is one).
void installZones(const std::vector<MouseZone>& zones);

}  // namespace vx
