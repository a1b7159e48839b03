// The form engine: measures and draws the items, gives each focusable item its mouse
// zone, and runs the focus loop in which every item type reads its own keys.
#include "ui/form.h"

#include <algorithm>

#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/format.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/dialog_zones.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace vx {

namespace {

// Button labels are cut to this many columns before they are drawn.
constexpr int kMaxButtonLabel = 199;
// A button action's results: 0 and 9 are acted on, and kButtonGoesOn also stands in when a button
// has no action.
constexpr int kButtonEndsAsEsc = 0, kButtonRestarts = 9, kButtonGoesOn = 1;

bool focusable(FormItemType t) {
    return t == FormItemType::Text || t == FormItemType::Switch || t == FormItemType::Button ||
           t == FormItemType::Number;
}

bool hasValueColumn(FormItemType t) {
    return t == FormItemType::Text || t == FormItemType::Switch || t == FormItemType::Number;
}

// The clickable parts of the key line: columns from the window's left edge.
struct KeyLineZone {
    int from, to;
    KeyCode key;
};
// The columns of the parts of kFormKeyLine, counted from the window's left edge; each click gives
// the key the part names.
constexpr KeyLineZone kKeyLineZones[] = {
    {1, 11, keys::Enter}, {12, 18, keys::Tab}, {22, 35, keys::ShiftTab}, {35, 41, keys::Esc}};

// Items 3 and 5 pass the focus on in the direction the user was moving.
bool movesBackwards(KeyCode k) {
    // End targets the key line, which cannot hold the focus, so stepping backwards from there
    // reaches the last focusable item.
    return k == keys::ShiftTab || k == keys::Up || k == keys::Home || k == keys::End;
}

KeyCode readKey() {
    // Without a key reader this gives Esc, so the form ends instead of waiting for input.
    return has_key_reader() ? key_reader().get_key() : keys::Esc;
}

// A one-row zone from x1 to x2 whose left click delivers `key`.
MouseZone rowZone(int row, int x1, int x2, std::uint32_t key) {
    MouseZone z;
    z.x1 = static_cast<std::uint16_t>(x1);
    z.x2 = static_cast<std::uint16_t>(x2);
    z.y1 = z.y2 = static_cast<std::uint16_t>(row);
    z.leftKey = key;
    return z;
}

class FormRun {
public:
    explicit FormRun(const Form& form);
    KeyCode run();

private:
    void measure(const Form& form);
    void drawAll();
    void drawItem(int i);
    void installZones();
    KeyCode focus(int i);
    KeyCode editField(int i);
    KeyCode runSwitch(int i);
    void toggle(int i);
    int next(int i, KeyCode k);
    int count() const { return static_cast<int>(items_.size()); }
    // Cells from the value column to the inner edge: with inner_ 40 and valueColumn_ 20 this gives
    // 21.
    int valueCells() const { return inner_ + 3 - valueColumn_ - 2; }

    std::vector<FormItem> items_;
    int x_ = 1, y_ = 1, inner_ = 0, valueColumn_ = 0;
    std::string title_;
    DialogScope dialog_;
    bool restart_ = false;  // a button asked to start over on the first item
    // A key that leaves the focus where it is continues the edit at its cursor, so
    // that a letter refused by a number field does not start the field over.
    bool resume_ = false;
    // The edit position editLine leaves behind; used again only while resume_ is set.
    std::size_t cursor_ = 0;
};

// The separator and the key line are always the last two items, and measure runs after they are
// added so the key line's width counts toward inner_.
FormRun::FormRun(const Form& form) : items_(form.items), y_(form.y), title_(form.title) {
    FormItem separator, keyLine;
    separator.type = FormItemType::Separator;
    keyLine.label = kFormKeyLine;
    keyLine.type = FormItemType::Line;
    items_.push_back(std::move(separator));
    items_.push_back(std::move(keyLine));
    measure(form);
}

void FormRun::measure(const Form& form) {
    valueColumn_ = form.valueColumn;
    inner_ = form.innerWidth;
    for (const FormItem& item : items_) {
        const int cells = text::display_width(item.label);
        // A field label reaching past the value column moves it to the label's width + 3: a
        // 12-cell label with valueColumn 10 gives 15.
        if (hasValueColumn(item.type) && cells > valueColumn_) valueColumn_ = cells + 3;
        // Only items without a value column widen the window, such as the 39-cell key line.
        if (!hasValueColumn(item.type)) inner_ = std::max(inner_, cells);
    }
    const int columns = screen().columns();
    // Caps the inner width so the window (inner_ + 3) fits, then keeps its right edge on screen
    // and x at least 1: 80 columns, inner 50 and x 40 give x 27.
    inner_ = std::min(inner_, columns - 4);
    x_ = std::max(std::min(form.x, columns - inner_ - 3), 1);
}

void FormRun::drawItem(int i) {
    const FormItem& item = items_[static_cast<std::size_t>(i)];
    // Item i sits on window row i + 1, below the top frame.
    const int row = i + 1;
    const int labelCells = text::display_width(item.label);
    switch (item.type) {
        case FormItemType::Separator:
            drawSeparator(nullptr, 1, row);
            return;
        case FormItemType::Button:
            writeField(text::cut_to_columns(item.label, kMaxButtonLabel), 1, row,
                       std::min(labelCells, kMaxButtonLabel) - 1, 0);
            return;
        default:
            break;
    }
    if (labelCells > 0) writeField(item.label, 1, row, labelCells - 1, 0);
    if (item.type == FormItemType::Switch && item.yes)
        writeField(sformat("[%s]", *item.yes ? "YES" : "NO "), valueColumn_, row, 4, 0);
    if ((item.type == FormItemType::Text || item.type == FormItemType::Number) && item.text)
        writeField(text::pad_to_columns(*item.text, valueCells()), valueColumn_, row,
                   valueCells() - 1, FieldPad);
}

void FormRun::drawAll() {
    for (int i = 0; i < count(); ++i) drawItem(i);
}

void FormRun::installZones() {
    const Window& w = *dialog_.window();
    auto& zones = dialogZones();
    std::size_t z = 0;
    // The last zones are kept for the key line, so of the 32 at most 28 focusable items get a row
    // zone.
    const std::size_t itemZones = static_cast<std::size_t>(kDialogZones) - std::size(kKeyLineZones);
    for (int i = 0; i < count() && z < itemZones; ++i)
        if (focusable(items_[static_cast<std::size_t>(i)].type))
            zones[z++] = rowZone(w.top + 1 + i, w.left + 1, w.left + inner_ + 2,
                                 kZoneKeyBase + static_cast<std::uint32_t>(i));
    for (const KeyLineZone& k : kKeyLineZones)
        zones[z++] = rowZone(w.top + count(), w.left + k.from, w.left + k.to, k.key.value());
    dialog_.installDialogZones();
}

KeyCode FormRun::run() {
    // The window is count() + 2 rows high for its frame; a failed open returns the empty key.
    if (dialog_.open(x_, y_, inner_ + 3, count() + 2, colour(ColorRole::LineEditor), 0x01A,
                     title_) != 0)
        return KeyCode();
    drawAll();
    installZones();
    // Without a focusable item the skipping below would never stop, so the loop then only reads
    // keys.
    const bool anyFocus = std::any_of(items_.begin(), items_.end(),
                                      [](const FormItem& it) { return focusable(it.type); });
    int current = 0;
    KeyCode arrived;  // the key that moved the focus to the current item
    for (;;) {
        const FormItem& item = items_[static_cast<std::size_t>(current)];
        if (!focusable(item.type) && anyFocus) {
            // Skips items that cannot hold the focus; backwards adds count() - 1, which steps back
            // with wrap-around: with 5 items, Up onto item 0 of a non-focusable item goes to 4.
            current = (current + (movesBackwards(arrived) ? count() - 1 : 1)) % count();
            resume_ = false;
            continue;
        }
        dialog_.window()->helpTopic = item.helpTopic;
        const KeyCode key = anyFocus ? focus(current) : readKey();
        // A button that returned 9 left restart_ set: the form is redrawn and the focus goes to
        // the first item.
        if (restart_) {
            restart_ = false;
            clearWindow();
            drawAll();
            current = 0;
            arrived = KeyCode();
            resume_ = false;
            continue;
        }
        drawItem(current);
        // Enter or Esc from any item ends the form, including Enter pressed in a text field.
        if (key == keys::Enter || key == keys::Esc) {
            screen().cursor_shape(CursorShape::Hidden);
            return key;
        }
        const int target = next(current, key);
        // A key next() does not move on (such as a letter a number field refused) keeps the focus,
        // and the edit then resumes at its cursor.
        resume_ = target == current;
        current = target;
        arrived = key;
    }
}

KeyCode FormRun::focus(int i) {
    const FormItem& item = items_[static_cast<std::size_t>(i)];
    switch (item.type) {
        case FormItemType::Text:
        case FormItemType::Number:
            return editField(i);
        case FormItemType::Switch:
            return runSwitch(i);
        default:
            break;
    }
    // A button.
    screen().cursor_shape(CursorShape::Normal);
    gotoWindowXY(1, i + 1);
    const KeyCode key = readKey();
    // Any key but Enter leaves the button without calling its action.
    if (key != keys::Enter) return key;
    const int result = item.action ? item.action(item.label) : kButtonGoesOn;
    if (result == kButtonEndsAsEsc) return keys::Esc;
    if (result == kButtonRestarts) {
        restart_ = true;
        return KeyCode();
    }
    // The action may have drawn over the window or changed values, so everything is redrawn before
    // one more key is read and handled like any other.
    drawAll();
    screen().cursor_shape(CursorShape::Normal);
    gotoWindowXY(1, i + 1);
    return readKey();
}

KeyCode FormRun::editField(int i) {
    const FormItem& item = items_[static_cast<std::size_t>(i)];
    // A field with no string to edit only reads a key.
    if (!item.text) return readKey();
    const bool digits = item.type == FormItemType::Number;
    // The digits filter holds only while the number field is edited and is set back to Text before
    // returning.
    if (digits) setCharFilter(CharFilter::Digits);
    if (!resume_) cursor_ = 0;
    // Resuming keeps the text and starts at cursor_; otherwise cursor_ was reset to 0 above.
    const std::uint32_t flags = resume_ ? (0x60 | EditKeepText | EditStartAt) : 0x62;
    const KeyCode key =
        editLine(valueColumn_, i + 1, *item.text, valueCells() - 1, item.maxLength, flags, cursor_);
    if (digits) setCharFilter(CharFilter::Text);
    return key;
}

KeyCode FormRun::runSwitch(int i) {
    screen().cursor_shape(CursorShape::Normal);
    for (;;) {
        gotoWindowXY(valueColumn_ + 1, i + 1);
        const KeyCode key = readKey();
        // Space flips the switch and keeps the focus; any other key leaves the switch.
        if (key != keys::Space) return key;
        toggle(i);
    }
}

void FormRun::toggle(int i) {
    const FormItem& item = items_[static_cast<std::size_t>(i)];
    // next() calls this for every clicked item, so anything but a switch with a value is ignored.
    if (item.type != FormItemType::Switch || !item.yes) return;
    *item.yes = !*item.yes;
    drawItem(i);
}

int FormRun::next(int i, KeyCode k) {
    const int last = count() - 1;
    if (k == keys::Tab || k == keys::Down) return i == last ? 0 : i + 1;
    if (k == keys::ShiftTab || k == keys::Up) return i == 0 ? last : i - 1;
    if (k == keys::Home) return 0;
    if (k == keys::End) return last;
    const std::uint32_t v = k.value();
    // A click on an item's zone moves the focus there, clamped to the last item, and flips it when
    // it is a switch.
    if (v >= kZoneKeyBase && v < kZoneKeyBase + kDialogZones) {
        const int target = std::min(static_cast<int>(v - kZoneKeyBase), last);
        toggle(target);
        return target;
    }
    return i;
}

}  // namespace

KeyCode runForm(const Form& form) {
    FormRun run(form);
    return run.run();
}

}  // namespace vx
