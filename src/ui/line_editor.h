// The line editor: every text the user types is edited here, in place, inside a field
// of the current window, and the key that ended the edit goes back to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/key_code.h"

namespace vx {

// Option bits of editLine.
enum EditFlags : std::uint32_t {
    EditStartMask = 0x000F,     // where the cursor starts: EditStartEnd, EditStartAt, else 0
    EditStartEnd = 4,           // at the end of the text
    EditStartAt = 5,            // at the cursor passed in
    EditEditorLine = 0x0010,    // a padded line of the text editor, drawn by its callback
    EditUpDownEnd = 0x0020,     // Up and Down end the edit
    EditHistory = 0x0040,       // CTRL_Up picks from the history; a changed text is added
    EditDialogField = 0x0080,   // navigation keys and foreign keys end the edit
    EditBrowse = 0x0100,        // the editing keys end the edit instead of acting
    EditKeepText = 0x0200,      // the first character typed does not replace the text
    EditNoConversion = 0x0400,  // the case keys and CTRL_F9 end the edit
};

// The characters a field accepts. Keys of 256 and above are never characters, except
// the Unicode keys, which the text and any-byte filters take and the digits filter not.
enum class CharFilter : std::uint8_t {
    Text,     // 32 ... 255 and Unicode keys
    Digits,   // '0' ... '9'
    AnyByte,  // 0 ... 255 and Unicode keys; CTRL_A ... CTRL_Z type the bytes 1 ... 26
};

void setCharFilter(CharFilter filter);
CharFilter charFilter();

// Insert (true) or overwrite mode, one flag for the whole program; the cursor is large
// while it is on.
void setInsertMode(bool on);
bool insertMode();

// Insert mode on for a scope (the input dialogs), off again when it ends.
class InsertModeScope {
public:
    InsertModeScope() { setInsertMode(true); }
    ~InsertModeScope() { setInsertMode(false); }
    InsertModeScope(const InsertModeScope&) = delete;
    InsertModeScope& operator=(const InsertModeScope&) = delete;
};

// Whether confirmed input goes into the input history (on at start). The settings
// dialogs and some commands switch it off around their boxes.
void setHistoryRecording(bool on);
bool historyRecording();

class HistoryRecordingOff {
public:
    HistoryRecordingOff() : was_(historyRecording()) { setHistoryRecording(false); }
    ~HistoryRecordingOff() { setHistoryRecording(was_); }
    HistoryRecordingOff(const HistoryRecordingOff&) = delete;
    HistoryRecordingOff& operator=(const HistoryRecordingOff&) = delete;

private:
    bool was_;
};

// The calls the line editor makes into the layers that own the input history, the key
// layout and the message boxes. Installed at start; every one is optional.
struct LineEditHooks {
    // CTRL_Up: a text picked from history `list` (only entries with `tag`; 0 = all).
    std::function<std::optional<std::string>(int list, int tag)> pickHistory;
    // Adds a confirmed text to history `list` with `tag`.
    std::function<void(const std::string& text, int list, int tag)> addHistory;
    // The key layout in force (kCommanderLayout changes a few keys).
    std::function<int()> keyLayout;
    // Tells the user that typed, pasted or converted text did not fit the field; without
    // it a short information box says so.
    std::function<void(const std::string& message)> refused;
};
constexpr int kCommanderLayout = 1;
LineEditHooks& lineEditHooks();

// Adds a text to the text history (list 0, tag 0) when recording is on and it is not
// empty: what the input dialogs do with a text confirmed by Enter.
void recordInput(const std::string& text);

// Editor-line mode: the text editor draws the line itself and learns where a click went.
struct EditorLine {
    // Called before every key with the padded line and the cursor's byte offset.
    std::function<void(const std::string& line, std::size_t cursor)> redraw;
    bool keepTabs = false;  // Tab in insert mode first inserts a tab character
    // When above 0, the line shows each tab as '\t' followed by the blanks up to the next
    // multiple of tabSize columns; those blanks belong to the tab, which moves and goes
    // as one character: Right on the tab and Left over its blanks end the edit (the
    // caller moves to the stop), Backspace and Del that removed a whole tab end it too.
    int tabSize = 0;
    int clickedRow = -1;    // the 0-based screen row of the click that ended the edit
};

// Edits `buffer` (UTF-8 bytes, kept byte-exact) in the current window at the 1-based
// interior position (column, row), in a field of visible + 1 cells. The text holds at
// most maxLength - 1 bytes (maxLength when the field is one cell wide); a character is
// never split. `cursor` is a byte offset: read with EditStartAt, always written back.
// `line` is used only with EditEditorLine. Returns the key that ended the edit.
KeyCode editLine(int column, int row, std::string& buffer, int visible, int maxLength,
                 std::uint32_t flags, std::size_t& cursor, EditorLine* line = nullptr);

// For tests: the insert flag, the filter, its ALT_V memory, history recording and the
// hooks as at start.
void resetLineEditorForTests();

}  // namespace vx
