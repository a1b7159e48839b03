// The delete commands of a panel: the entry under the cursor, and the selected entries
// with their questions, status line and cancel question.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "panels/panel.h"

namespace vx {

// What the commands need from the layers above them. Every member may be left empty.
struct DeleteCommandHooks {
    // An archive panel's member: deletes it from the archive; true when it is gone. It
    // must leave the panel's list alone (the command takes the entry out itself).
    // Without it nothing in an archive panel is touched.
    std::function<bool(Panel&, const EntryNode&)> archive_member;
    // The path of an entry of a list whose entries carry their own directory (a find
    // list). Without it such entries are not touched.
    std::function<std::string(const Panel&, const EntryNode&)> entry_path;
    // A directory that was deleted (the tree layouts take it out of the tree).
    std::function<void(const std::string& path)> directory_removed;
    // The line of the running group delete ("Delete " and the name); without it a
    // window of three rows at the bottom of the screen shows it.
    std::function<void(std::string_view)> status;
};

struct DeleteResult {
    bool changed = false;  // something was deleted and left the list
    bool emptied = false;  // the list holds nothing but ".." (or a placeholder) now
};

// The delete command for the entry at `cursor`: a file (or a link, also one to a
// directory) after " Delete ' %s ' ? " when " Confirmation before deleting
// files/directories" is on; a directory after " Delete all directories below \n'%s' ? "
// and, with " Confirmation before deleting subdirectories", the ATTENTION question.
// A deleted entry leaves the list and the cursor stays on the node that took its place.
DeleteResult delete_entry(Panel& panel, std::size_t cursor, const DeleteCommandHooks& hooks = {});

// The delete of the selected entries: " Delete ' all selected Files ' ? " (with
// " Confirmation before deleting multiple files"), then " With confirmation ? " (Yes:
// " Continue ? " before each entry). Deleted entries leave the list; the cursor stays on
// the first unselected entry, else the first node.
DeleteResult group_delete(Panel& panel, const DeleteCommandHooks& hooks = {});

// Removes the node at `index` from the list and puts the cursor on the node that takes
// its place (the one before when it was the last), as the commands that remove their
// entry do.
void remove_cursor_entry(Panel& panel, std::size_t index);

}  // namespace vx
