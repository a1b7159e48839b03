// Two tables of the settings as data: the command-window keys (the letter commands and
// key-bar labels of the VORMIX layout) and the labelled preference switches.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/key_code.h"

namespace vx {

enum class WindowKeyState : std::uint8_t { Off = 0, On = 1, AlwaysOn = 3 };

// One command-window key: its hotkey-marked label, the state it starts with, and the key
// that its key-bar zone gives on the left button, which identifies it.
struct CommandWindowKey {
    std::string_view label;  // "" for an unused entry
    WindowKeyState initialState;
    KeyCode id;
};

constexpr int kCommandWindowKeys = 50;
// All 50 entries: the labelled ones first, in their fixed order, then the unused ones.
std::span<const CommandWindowKey> commandWindowKeyTable();
// The entry whose identifier is `id`, if any.
std::optional<int> commandWindowKeyIndex(KeyCode id);

// The indexes of the preference switches that other parts of Vormix read by name.
enum class Pref : int {
    ConfirmDelete = 0,
    ConfirmExit = 1,
    ConfirmMakeDirectory = 2,
    WaitAfterCommand = 3,
    ReadOnlyMessageInEditor = 4,
    ConfirmOverwrite = 5,
    RefreshTreeSilently = 6,
    EditorBackups = 7,
    ConfirmDeleteSubdirectories = 8,
    CopyExtendedAttributes = 9,
    ConvertNamesHpfsFat = 10,
    ConfirmDeleteMultiple = 11,
    RefreshAfterCommand = 12,
    PulldownInFirstLine = 13,
    DeleteReadOnly = 14,
    ReturnToPreviousDirectories = 15,
    OverwriteReadOnly = 16,
    CopyAttributes = 17,
    ShowHidden = 18,
    IgnoreSizeInCompare = 19,
    ChangeTabs = 20,
};

constexpr int kPreferenceSlots = 100;

// A labelled preference switch. The "Several Settings" form shows those with inForm in
// table order; the others keep whatever the setup file gives them.
struct PreferenceLabel {
    std::string_view label;
    Pref index;
    int helpTopic;  // 0 where the switch has no form field
    bool inForm;
};

// The 18 form switches in form order, then the 3 labelled switches without a field.
std::span<const PreferenceLabel> preferenceLabels();

}  // namespace vx
