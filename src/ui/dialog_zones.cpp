// The yes/no and dialog mouse zone tables.
#include "ui/dialog_zones.h"

#include "platform/key_reader.h"

namespace vx {

namespace {

// Makes `zones` switched-off zones plus the end marker, so every table keeps its terminator and
// has no live zone until a dialog fills one in.
std::vector<MouseZone> empty_table(int zones) {
    std::vector<MouseZone> t(static_cast<std::size_t>(zones));
    for (auto& z : t) z.switchedOff = true;
    t.push_back(MouseZone::end());
    return t;
}

}  // namespace

std::vector<MouseZone>& yesNoZones() {
    static std::vector<MouseZone> table = empty_table(2);
    return table;
}

std::vector<MouseZone>& dialogZones() {
    static std::vector<MouseZone> table = empty_table(kDialogZones);
    return table;
}

// Replaces the whole table, so zones one dialog filled in do not carry over to the next.
void clearDialogZones() { dialogZones() = empty_table(kDialogZones); }

void installZones(const std::vector<MouseZone>& zones) {
    if (has_key_reader()) key_reader().install_mouse_zones(zones);
}

}  // namespace vx
