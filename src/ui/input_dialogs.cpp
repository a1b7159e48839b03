// The input dialogs: each opens its window, draws the prompt, runs the line editor with
// its own edit flags and mouse zones, and records a confirmed text in the history.
#include "ui/input_dialogs.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/format.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/dialog_zones.h"
#include "ui/line_editor.h"

namespace vx {

namespace {

// Written on the button row from column 1. Its 21 bytes plus 5 give the smallest box width, and
// the mouse zones below cover its OK and CANCEL labels.
constexpr std::string_view kButtons = " < OK >   < CANCEL > ";

// Makes a one-row zone whose left click gives key. Negative positions are clamped to 0 before
// narrowing to 16 bits.
MouseZone zoneOn(int row, int x1, int x2, KeyCode key) {
    MouseZone z;
    z.x1 = static_cast<std::uint16_t>(std::max(x1, 0));
    z.x2 = static_cast<std::uint16_t>(std::max(x2, 0));
    z.y1 = z.y2 = static_cast<std::uint16_t>(std::max(row, 0));
    z.leftKey = key.value();
    return z;
}

std::uint8_t editorColour() {
    return colour(ColorRole::LineEditor);
}

// writeField takes one less than the cell count, as show() passes visible for visible + 1 cells.
// An empty text writes nothing.
void writeText(std::string_view text, int x, int y) {
    const int cells = text::display_width(text);
    if (cells > 0) writeField(text, x, y, cells - 1, 0);
}

// Edit flags by variant: a table per dialog, the last entry for every other variant.
struct VariantFlags {
    int variant;
    std::uint32_t flags;
};
constexpr int kOtherVariants = -1;
// The kOtherVariants entry must stay last, because flagsFor takes the first entry naming the
// variant or kOtherVariants. Example: variant 2 gets 0x82 from kPromptFlags but 0x685 from
// kCommandFlags.
constexpr VariantFlags kPromptFlags[] = {{0, 0x22}, {3, 0x182}, {kOtherVariants, 0x82}};
constexpr VariantFlags kCommandFlags[] = {
    {0, 0x22}, {3, 0x385}, {2, 0x685}, {kOtherVariants, 0x82}};

template <std::size_t N>
std::uint32_t flagsFor(const VariantFlags (&table)[N], int variant) {
    for (const VariantFlags& v : table)
        if (v.variant == variant || v.variant == kOtherVariants) return v.flags;
    return table[N - 1].flags;
}

// Gives the box's total height, its window flags, the interior row of the buttons, and whether row
// 2 holds a separator.
struct InputBoxShape {
    int height;
    std::int32_t windowFlags;
    int buttonRow;
    bool separator;
};
constexpr InputBoxShape kFullBox{5, 0x01A, 3, true};
constexpr InputBoxShape kCompactBox{4, 0x012, 2, false};

KeyCode runInputBox(std::string& buffer, std::string_view prompt, int x, int y, int width,
                    int maxLength, std::uint32_t editFlags, const InputBoxShape& shape) {
    const int columns = screen().columns();
    width = std::max(width, static_cast<int>(kButtons.size()) + 5);
    // A box reaching the last column moves left: with 80 columns, a 30-wide box at x 60 goes to x
    // 47. Only the compact box moves up at the bottom, and open() clamps both positions to at
    // least 1.
    if (x + width >= columns) x = columns - width - 3;
    if (!shape.separator && y + shape.height - 1 > screen().rows()) y = screen().rows() - 3;

    // Every return below, including the early one, destroys the window and takes back the zones.
    DialogScope dialog;
    if (dialog.open(std::max(x, 1), std::max(y, 1), width, shape.height, editorColour(),
                    shape.windowFlags) != 0)
        return KeyCode();
    const Window& w = *dialog.window();
    const int promptCells = text::display_width(prompt);
    writeText(prompt, 1, 1);
    if (shape.separator) drawSeparator(nullptr, 1, 2);
    writeText(kButtons, 1, shape.buttonRow);

    auto& zones = dialogZones();
    // Zone 0 covers the field row and gives Up, zone 1 the OK label and gives Enter, and zone 2
    // the CANCEL label and gives Esc.
    zones[0] = zoneOn(w.top + 1, w.left + 1, w.left + 1 + width, keys::Up);
    zones[1] = zoneOn(w.top + shape.buttonRow, w.left + 2, w.left + 7, keys::Enter);
    zones[2] = zoneOn(w.top + shape.buttonRow, w.left + 12, w.left + 25, keys::Esc);
    dialog.installDialogZones();

    InsertModeScope insert;
    std::size_t cursor = 0;
    // The field starts one cell after the prompt. Example: "Mask :" (6 cells) in a 20-wide box
    // puts the field at column 8 with visible 10, that is 11 cells.
    KeyCode key =
        editLine(promptCells + 2, 1, buffer, width - promptCells - 4, maxLength, editFlags, cursor);
    // Up is also what a click on the field row gives: the edit goes on where it was.
    const std::uint32_t again = (editFlags & ~EditStartMask) | EditStartAt | EditKeepText;
    while (key == keys::Up)
        key =
            editLine(promptCells + 2, 1, buffer, width - promptCells - 4, maxLength, again, cursor);
    // Only Enter records the text; recordInput skips empty text and does nothing while recording
    // is off.
    if (key == keys::Enter) recordInput(buffer);
    return key;
}

// A single instance for the program: its window, the row that window was opened on, and the byte
// cursor kept between calls.
struct CommandLineState {
    WindowSlot slot;
    int row = 0;
    std::size_t cursor = 0;
};

CommandLineState& commandLine() {
    static CommandLineState state;
    return state;
}

}  // namespace

DialogScope::~DialogScope() {
    // Zones are cleared only if installDialogZones ran, so a dialog without zones leaves the key
    // reader's zones untouched.
    if (zones_) {
        clearDialogZones();
        if (has_key_reader()) key_reader().clear_mouse_zones();
    }
    if (slot_) destroyWindow(slot_);
}

int DialogScope::open(int x, int y, int width, int height, std::uint8_t colour, std::int32_t flags,
                      std::string_view title) {
    return openWindow(slot_, x, y, width, height, colour, colour, flags, title);
}

void DialogScope::installDialogZones() {
    installZones(dialogZones());
    zones_ = true;
}

KeyCode inputBox(std::string& buffer, std::string_view prompt, int x, int y, int width,
                 int maxLength) {
    return runInputBox(buffer, prompt, x, y, width, maxLength, 0x22, kFullBox);
}

KeyCode inputBoxCompact(std::string& buffer, std::string_view prompt, int x, int y, int width,
                        int maxLength, int variant) {
    // A non-zero variant gives 0x82 and zero gives 0x22, the same flags kPromptFlags gives for
    // other variants and for variant 0.
    return runInputBox(buffer, prompt, x, y, width, maxLength, variant ? 0x82 : 0x22, kCompactBox);
}

KeyCode promptLine(std::string& buffer, std::string_view prompt, int x, int y, int width,
                   int maxLength, int variant) {
    DialogScope dialog;
    // Without a frame, the field's visible count is width - promptCells - 3, one more than in the
    // boxes.
    if (dialog.open(x, y, width, 1, editorColour(), ClearOnOpen) != 0) return KeyCode();
    const int promptCells = text::display_width(prompt);
    writeText(prompt, 1, 1);
    InsertModeScope insert;
    std::size_t cursor = 0;
    const KeyCode key = editLine(promptCells + 2, 1, buffer, width - promptCells - 3, maxLength,
                                 flagsFor(kPromptFlags, variant), cursor);
    if (key == keys::Enter) recordInput(buffer);
    return key;
}

KeyCode commandInputLine(std::string& buffer, std::string_view prompt, int x, int y, int width,
                         int maxLength, int variant) {
    CommandLineState& state = commandLine();
    // The caller's window is remembered so it can be made current again. If the caller is the
    // command line itself, there is nothing to return to.
    Window* caller = currentWindow();
    if (caller == state.slot.get()) caller = nullptr;
    // A call on another row closes the old window and opens a new one there; on the same row the
    // window is only selected again.
    if (state.slot && state.row != y) destroyWindow(state.slot);
    if (state.slot) {
        selectWindow(state.slot.get());
    } else {
        if (openWindow(state.slot, x, y, width, 1, editorColour(), editorColour(),
                       ClearOnOpen | ScreenPart) != 0)
            return KeyCode();
        state.row = y;
    }
    const int promptCells = text::display_width(prompt);
    // The '>' takes the cell after the prompt, which is why the field starts at promptCells + 2.
    writeText(std::string(prompt) + ">", 1, 1);
    KeyCode key;
    {
        InsertModeScope insert;
        // state.cursor is passed by reference, so the offset where this edit ends is the one
        // handed to the next call.
        key = editLine(promptCells + 2, 1, buffer, width - promptCells - 3, maxLength,
                       flagsFor(kCommandFlags, variant), state.cursor);
    }
    // A resize meanwhile may have laid the caller's screen out anew, freeing its window.
    if (windowLive(caller)) selectWindow(caller);
    return key;
}

void closeCommandInputLine() {
    CommandLineState& state = commandLine();
    if (state.slot) destroyWindow(state.slot);
    // The cursor is reset along with the window, so the next call is handed offset 0.
    state.cursor = 0;
}

void setCommandInputLineCursor(std::size_t offset) { commandLine().cursor = offset; }
std::size_t commandInputLineCursor() { return commandLine().cursor; }

KeyCode formatPromptBox(std::string& buffer, int x, int y, int fieldWidth, int maxLength,
                        int fieldColumn, int fieldRow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vsformat(format, args);
    va_end(args);

    std::vector<std::string_view> lines;
    // Splits at every '\n'. A trailing '\n' adds an empty last line that still counts toward the
    // height.
    for (std::size_t pos = 0;;) {
        const std::size_t nl = text.find('\n', pos);
        lines.push_back(
            std::string_view(text).substr(pos, nl == std::string::npos ? nl : nl - pos));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    // The interior fits both the field's last cell and the longest line. Example: one line "Name:"
    // with a field at column 7, width 10, row 1 gives inner 16, width 19 and height 3.
    int inner = fieldColumn + fieldWidth - 1;
    for (std::string_view line : lines) inner = std::max(inner, text::display_width(line));
    const int width = inner + 3;
    const int height = std::max(static_cast<int>(lines.size()), fieldRow) + 2;
    const int columns = screen().columns();
    // A box past the right edge moves left, but never past column 1.
    if (x + width > columns) x = std::max(columns - width, 1);

    DialogScope dialog;
    if (dialog.open(x, y, width, height, editorColour(), 0x01A) != 0) return KeyCode();
    for (std::size_t i = 0; i < lines.size(); ++i) writeText(lines[i], 1, static_cast<int>(i) + 1);
    InsertModeScope insert;
    std::size_t cursor = 0;
    // A visible count of fieldWidth - 1 shows fieldWidth cells. Unlike the other dialogs, this one
    // records nothing in the history.
    return editLine(fieldColumn, fieldRow, buffer, fieldWidth - 1, maxLength, 0x22, cursor);
}

}  // namespace vx
