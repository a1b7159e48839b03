// The screen side of copying and moving: the overwrite and read-only questions, the
// progress window with its bar, the destination question, and the copy and move
// commands for the cursor entry and for the selected entries of a panel.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fileops/copy_engine.h"

namespace vx {

struct Panel;

// The buttons of the overwrite and read-only questions.
inline constexpr std::string_view kOverwriteButtons =
    "   < ^Skip >   < ^All >   < ^Cancel >   <^Yes >   < ^No   >  < Only N^Ew >";

// The overwrite question on the screen, with the texts for the question's level and form.
Choice ask_overwrite(const OverwriteQuestion& question);
// " File '%s' is readonly ! " with the overwrite buttons.
Choice ask_read_only(const std::string& destination);

// The text of one report of the engine, as the screen shows it.
std::string copy_message(const CopyReport& report);

// The engine's hooks as the screen supplies them: the questions above, the progress
// window, the break-in question and message boxes.
CopyHooks screen_copy_hooks();

// The shared progress window: screen width - 10 wide, 6 rows, centred, its top one row
// below the middle of the screen. open reuses an open window; 0, or -1 when it could
// not be opened.
int open_progress_window();
void close_progress_window();
// Draws one report of the engine: the names, the size, "Retry %d" and the bar, or
// "Skipping : " and the source.
void show_copy_progress(const CopyProgress& progress);

// "Destination :" preset with `buffer`; an existing directory is taken, a missing one
// created. 1 with the normalised directory in the buffer, 0 after Esc. Any other ending
// (another key, an empty or bad name, a refused or failed creation) lets the picker
// choose from the directory tree; without a picker the question comes again.
int ask_destination(std::string& buffer, const Panel& panel);
// The tree chooser the destination question falls back to (installed by the shell).
using DestinationPicker = std::function<std::optional<std::string>(const Panel& panel)>;
void set_destination_picker(DestinationPicker picker);

// The destination the question offers for `panel`: the other panel's directory in a
// two-list layout (its mask path when it shows an archive), else the last one taken.
std::string default_destination(const Panel& panel);

// The copy and move of the selected entries (" No files selected ! " without any).
// True when anything on disk may have changed.
bool group_copy(Panel& panel);
bool group_move(Panel& panel);

// The copy of the cursor entry: a file under a new name, a directory's files by a mask
// with or without its subdirectories.
bool copy_entry(Panel& panel);
// The move of the cursor entry into a directory; a moved entry leaves the panel.
bool move_entry_command(Panel& panel);

// For tests: forgets the last destination and closes the progress window.
void reset_copy_dialogs_for_tests();

}  // namespace vx
