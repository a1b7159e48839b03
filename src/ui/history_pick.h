// The history pick list: a window over one history list from which the user picks a
// line, removes lines, narrows the list by a mask or writes it out as text; and the
// connection of the line editor's CTRL_Up and input recording to the history.
#pragma once

#include <optional>
#include <string>

namespace vx {

// Shows list 0 (" Select text ") or list 1 (" Select Directory ") from the newest entry;
// tagFilter 0 shows every entry, another value only entries with that tag. The chosen
// text becomes the newest entry and is returned. With editAsCommand the choice is
// offered for editing in the compact "Command :" box first: ESC there gives nothing,
// and an entry left empty is removed from the list. Nothing when the list (or the part
// the tag shows) is empty, after ESC, and while another pick list is open.
std::optional<std::string> pickHistory(int tagFilter, bool editAsCommand, int list);

// ",": a directory stored with ALT_7 (list 0, tag 4).
std::optional<std::string> pickStoredDirectory();
// ALT_F8: a command that was run (list 0, tag 1), edited in the "Command :" box first.
std::optional<std::string> pickCommand();

// Installs the line editor's history hooks: CTRL_Up picks from the history, confirmed
// input is added to it.
void installHistoryHooks();

}  // namespace vx
