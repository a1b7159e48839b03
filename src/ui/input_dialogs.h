// The input dialogs built on the line editor: the input box with OK and CANCEL, its
// compact form, the one-row prompt, the persistent command input line and a box with a
// formatted text around one field.
#pragma once

#include <string>
#include <string_view>

#include "platform/key_code.h"
#include "ui/window.h"

namespace vx {

// Every dialog edits `buffer` (UTF-8; at most maxLength - 1 bytes) with insert mode on
// and returns the key that ended the edit, or 0 when its window could not be opened.
// Positions are 1-based screen columns and rows; width is the window's width.

// A framed box of 5 rows: the prompt and the field, a separator, " < OK >   < CANCEL > ".
// Enter (or OK) and ESC (or CANCEL) end it; a click on the field row keeps editing. A
// non-empty text confirmed with Enter goes into the input history.
KeyCode inputBox(std::string& buffer, std::string_view prompt, int x, int y, int width,
                 int maxLength);
// The same in 4 rows without the separator. A non-zero variant makes it a dialog field
// (Tab, PgUp, PgDn and foreign keys end it too).
KeyCode inputBoxCompact(std::string& buffer, std::string_view prompt, int x, int y, int width,
                        int maxLength, int variant);
// A one-row window without frame holding the prompt and the field. Variant 0: Up and
// Down end it; 3: a browsing dialog field; others: a dialog field.
KeyCode promptLine(std::string& buffer, std::string_view prompt, int x, int y, int width,
                   int maxLength, int variant);
// The command window's input line: "prompt>" and the field. Its window stays open
// between calls while the row stays the same, and so does the cursor. Variant 0: Up and
// Down end it; 3: browsing, the text kept; 2: no conversion keys, the text kept; others:
// a dialog field.
KeyCode commandInputLine(std::string& buffer, std::string_view prompt, int x, int y, int width,
                         int maxLength, int variant);
// Closes the command input line's window (when the screen is rebuilt, and for tests).
void closeCommandInputLine();
// Where the command input line's cursor stands at its next call (a byte offset).
void setCommandInputLineCursor(std::size_t offset);
std::size_t commandInputLineCursor();

// A box with a printf-formatted text (lines split at '\n') and one field of fieldWidth
// cells at the interior position (fieldColumn, fieldRow); Up and Down end it.
KeyCode formatPromptBox(std::string& buffer, int x, int y, int fieldWidth, int maxLength,
                        int fieldColumn, int fieldRow, const char* format, ...)
    __attribute__((format(printf, 8, 9)));

// A dialog's window and mouse zones for one scope: the window is destroyed, and the
// dialog zones cleared and taken back from the key reader, when the scope ends.
class DialogScope {
public:
    DialogScope() = default;
    ~DialogScope();
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

    // openWindow's result (0 or -1).
    int open(int x, int y, int width, int height, std::uint8_t colour, std::int32_t flags,
             std::string_view title = {});
    Window* window() const { return slot_.get(); }
    // Installs the dialog zone table after the caller has filled it.
    void installDialogZones();

private:
    WindowSlot slot_;
    bool zones_ = false;
};

}  // namespace vx
