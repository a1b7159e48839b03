// Drives as the panels see them: the program's drive table, the DriveInfo record of a
// path, drive changes by letter or path, and the drive bar, drive pick and drive
// information screens, which list only the drives that carry a letter.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panels/drive_info.h"
#include "panels/drive_table.h"
#include "panels/panel.h"
#include "platform/drives.h"
#include "platform/mouse_zone.h"
#include "ui/window.h"

namespace vx {

// One free-space figure per file system at a time. A panel keeps the reading taken when
// it was read, so two panels on one file system read at different times would show two
// figures; every probe made through `recording_probe` (the real table's are) keeps its
// reading as the newest of its mount point, and shown_free_bytes gives a ready panel the
// newest reading of its file system, its own only when there is none.
ProbeFn recording_probe(ProbeFn probe);
double shown_free_bytes(const Panel& panel);

// Drives are numbered 1 (A) to 26 (Z); 0 stands for "no letter" or "the current drive".
inline constexpr int kCurrentDrive = 0;
int drive_number(char letter);  // 0 for anything but a-z, A-Z
char drive_letter(int number);  // 0 outside 1..26

// The drive named for display in `width` cells: "X:" for a lettered drive, else its
// mount point shortened from the left.
std::string drive_display_name(const Drive& drive, int width);

// Fills `info` for the drive of `path` (the current directory when empty). True when
// the drive is not ready: the label is then "NOTREADY" and the cluster counts 0.
bool query_drive(DriveInfo& info, const std::string& path = {});
bool refresh_current_drive(DriveInfo& info);

// The volume label of the drive (the current directory's drive for kCurrentDrive),
// empty when there is none; returns the number of the current directory's drive.
int query_label(std::string& label, int drive = kCurrentDrive);

// Whether the drive exists and its mount point can be listed within the probe limit.
// The current directory never moves.
bool drive_ready(int drive);
bool drive_exists(int drive);
// The number of the current directory's drive, 0 when that drive has no letter.
int current_drive();

// Makes the drive current: back to the directory last shown on it. Same results as
// change_directory.
int set_drive(int drive);

// The directory change of the panels, the tree and the drive screens. A path may start
// with a drive letter and a colon ("d:", "D:.", "D:./sub", "D:/sub"): the letter is
// turned to upper case in place, and the rest counts from the directory last shown on
// that drive ("." or relative) or from its mount point ("/..."). Any path whose drive
// does not answer within the probe limit shows "Drive not ready". Returns 0 when the
// current directory became the path, 1 for an empty path or a drive not ready, -1 when
// the change failed.
int change_directory(std::string& path);

// change_directory for a panel: on success the panel's path, drive record and volume
// label follow the new current directory.
int change_panel_directory(Panel& panel, std::string& path);
// After the mount table changed: a panel whose directory is gone (its drive vanished)
// goes to the nearest existing parent, else $HOME. A panel on a drive that does not
// answer is left alone. True when the panel moved.
bool rescue_panel_directory(Panel& panel);

// The drive bar: a frameless row at (1, 2) holding "?" and the letters of the drives
// at every second column. It stays on the screen in `slot`; its letters are installed
// as mouse zones that deliver Ctrl plus the letter. 0, or -1 when it could not open.
int show_drive_bar(WindowSlot& slot);
// The mouse zones of drive letters written at every second cell from (x, y), the 0-based
// screen cell of the first letter; each delivers Ctrl plus its letter (ctrl_keys) or the
// letter itself. The table ends with its terminator.
std::vector<MouseZone> drive_letter_zones(const std::vector<const Drive*>& drives, int x, int y,
                                          bool ctrl_keys);

// The drive pick: a box with the letters; a letter key (or a click on one) changes to
// the directory last shown on that drive, Esc leaves, other keys are ignored. Returns
// change_directory's result, or 1 after Esc.
int pick_drive();

// The drive information window: one line per lettered drive with its label, free and
// total space and its directory, until a key is pressed. The current directory stays.
void show_drive_information();

}  // namespace vx
