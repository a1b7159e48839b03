// The user function keys: three sets of six keys (F5 to F10), each with a label and a
// command from the setup; Ins steps through the sets, and the active set's bar or labels
// replace the key bar.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ui/window.h"

namespace vx {

inline constexpr int kUserKeySets = 3;
inline constexpr int kUserKeysPerSet = 6;

// The set after `set` (0 none, 1-3): 0 -> 1 -> 2 -> 3 -> 0.
int next_user_key_set(int set);

// Label and command of key F5 + index (index 0-5) of a set 1-3; empty outside.
std::string user_key_label(int set, int index);
std::string user_key_command(int set, int index);

// The VORMIX bar of an active set: its heading row and the labels under the key names.
std::string user_key_bar_heading(int set);
std::string user_key_bar_labels(int set, int columns);
// Draws both rows into the key bar window.
void draw_user_key_bar(Window* w, int set);

// The COMMANDER layout's one-line key bar.
inline constexpr std::string_view kCommanderKeyBar =
    " ^1Help   ^2Menue  ^3View  ^4Edit  ^5Copy  ^6RenMov  ^7MkDir  ^8Delete  ^9PullDn  ^1^0Quit";
// That bar with `labels` in place of F5-F10, nine cells each (so the fields stand where
// they stand whatever the labels say).
std::string commander_key_bar_with(const std::array<std::string, kUserKeysPerSet>& labels);
// The bar for a set: set 0 is the plain bar, the others carry their labels.
std::string commander_key_bar(int set);

}  // namespace vx
