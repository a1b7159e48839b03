// The message, information, question, choice and hint boxes, the break-in question and
// the error box. Every box sizes and centres itself on its text and restores the screen
// beneath it when it closes.
#include "ui/message_box.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/key_reader.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "text/format.h"
#include "text/utf8.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/dialog_zones.h"

namespace vx {

namespace {

constexpr int kStandardRow = 15;  // where boxes open while the screen has room
constexpr int kMinBoxWidth = 30;
constexpr std::size_t kFlashBytes = 100;
constexpr std::size_t kPrintBytes = 800;
constexpr auto kFlashTime = std::chrono::milliseconds(320);
constexpr std::int32_t kMessageFlags = ClearOnOpen | FrameBlock | Shadow;
constexpr std::int32_t kQuestionFlags = ClearOnOpen | FrameSingle | Shadow;

// Lines are counted by line feeds, so a one-line text has 0 lines; the measure is the
// widest line in cells plus one.
struct TextMeasure {
    int lines = 0;
    int measure = 1;
};

TextMeasure measureText(std::string_view text) {
    TextMeasure m;
    int widest = 0;
    for (;;) {
        const auto lf = text.find('\n');
        widest = std::max(widest, text::display_width(text.substr(0, lf)));
        if (lf == std::string_view::npos) break;
        ++m.lines;
        text.remove_prefix(lf + 1);
    }
    m.measure = widest + 1;
    return m;
}

// At least 30 wide, and always wide enough for the text inside the frame: a measure of
// 29 or 30 (a line of 28 or 29 characters) would otherwise lose its last characters.
// Never wider than the screen leaves room for with the shadow.
int boxWidth(int measure) {
    return std::min(std::max(kMinBoxWidth, measure + 2), screen().columns() - 2);
}

// Row 15 while the box and its shadow stay above the last row (the key bar), else
// centred on the screen.
int boxRow(int height) {
    const int rows = screen().rows();
    return kStandardRow + height >= rows ? std::max(1, (rows - height) / 2) : kStandardRow;
}

int boxColumn(int width) {
    return std::max(1, (screen().columns() - width) / 2);
}

// --- fitting a text into a box on the screen ------------------------------------------

// Texts longer than this are cut first; no box could show more of them.
constexpr std::size_t kMaxTextBytes = 65536;
// A word shortened from the left keeps at least this many cells.
constexpr int kMinShortWord = 16;

// How much text a box can show: cells per line and lines.
struct TextRoom {
    int cells;
    int lines;
};

// The room for the text of a box that has `otherRows` rows besides its text lines
// (frame, buttons), such that the box and its shadow stay on the screen: the widest
// box, screen width - 2, has measure + 2 columns, the measure one more than the text.
TextRoom textRoom(int otherRows) {
    return {std::max(1, screen().columns() - 5), std::max(1, screen().rows() - 1 - otherRows)};
}

// A line wider than the room first has its longest words (paths, names) shortened from
// the left, keeping their ends behind a "~", as long as each keeps kMinShortWord cells.
std::string shortenWords(std::string_view line, int cells) {
    int excess = text::display_width(line) - cells;
    if (excess <= 0) return std::string(line);
    struct Word {
        std::size_t begin, end;
        int width;
    };
    std::vector<Word> words;
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t begin = line.find_first_not_of(' ', pos);
        if (begin == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(' ', begin), line.size());
        words.push_back({begin, end, text::display_width(line.substr(begin, end - begin))});
        pos = end;
    }
    // Longest first; each is shortened as far as needed and allowed.
    std::vector<std::size_t> order(words.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return words[a].width != words[b].width ? words[a].width > words[b].width : a < b;
    });
    std::vector<int> target(words.size(), -1);
    for (const std::size_t i : order) {
        if (excess <= 0) break;
        const int to = std::max(kMinShortWord, words[i].width - excess);
        if (to >= words[i].width) break;
        target[i] = to;
        excess -= words[i].width - to;
    }
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (target[i] < 0) continue;
        out.append(line.substr(copied, words[i].begin - copied));
        out += text::shorten_left(line.substr(words[i].begin, words[i].end - words[i].begin),
                                  target[i]);
        copied = words[i].end;
    }
    out.append(line.substr(copied));
    return out;
}

// Breaks a line into pieces of at most `cells` cells, after the last blank that fits
// where there is one.
void wrapLine(std::string_view line, int cells, std::vector<std::string>& out) {
    while (text::display_width(line) > cells) {
        std::size_t cut = text::fit_prefix(line, cells).bytes;
        if (cut == 0) cut = text::decode(line).length;  // a character wider than the room
        const std::size_t blank = line.substr(0, cut).rfind(' ');
        const bool atBlank = blank != std::string_view::npos && blank > 0;
        out.emplace_back(line.substr(0, atBlank ? blank : cut));
        line.remove_prefix(atBlank ? blank + 1 : cut);
    }
    out.emplace_back(line);
}

// The text as a box shows it: every line within the room's width (long words shortened
// from the left, then wrapped), at most the room's lines; a text cut short ends in "~".
std::string fitText(std::string_view text, TextRoom room) {
    text = text.substr(0, text::clip_bytes(text, kMaxTextBytes));
    std::vector<std::string> lines;
    bool more = true;
    while (more && lines.size() <= static_cast<std::size_t>(room.lines)) {
        const std::size_t lf = text.find('\n');
        more = lf != std::string_view::npos;
        wrapLine(shortenWords(text.substr(0, lf), room.cells), room.cells, lines);
        if (more) text.remove_prefix(lf + 1);
    }
    if (lines.size() > static_cast<std::size_t>(room.lines)) {
        lines.resize(static_cast<std::size_t>(room.lines));
        std::string& last = lines.back();
        last = text::cut_to_columns(last, room.cells - 1) + "~";
    }
    std::string out;
    for (const std::string& line : lines) {
        if (&line != &lines.front()) out += '\n';
        out += line;
    }
    return out;
}

std::string_view clipTo(std::string_view text, std::size_t buffer) {
    return text.substr(0, text::clip_bytes(text, buffer - 1));
}

// Formatting may run out of memory like any other allocation; a box whose text cannot
// be had is not shown (the caller sees "no answer").
std::optional<std::string> formatArgs(const char* fmt, va_list args) {
    try {
        return vsformat(fmt, args);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// A modal box: destroyed (the screen beneath restored) when it goes out of scope.
class ModalBox {
public:
    ModalBox() = default;
    ModalBox(const ModalBox&) = delete;
    ModalBox& operator=(const ModalBox&) = delete;
    ~ModalBox() {
        if (slot_) destroyWindow(slot_);
    }

    bool open(int x, int y, int width, int height, ColorRole role, std::int32_t flags) {
        return openWindow(slot_, x, y, width, height, colour(role), colour(role), flags) == 0;
    }
    Window& window() { return *slot_; }

private:
    WindowSlot slot_;
};

// Hotkey text in another attribute than the window's own (the highlighted button).
void printInColour(int x, int y, std::string_view text, std::uint8_t attr) {
    Window* w = currentWindow();
    if (!w) return;
    const std::uint8_t body = std::exchange(w->colour, attr);
    printHotText(x, y, text, w->width, 0);
    w->colour = body;
}

bool ignoredByBoxes(KeyCode k) {
    static constexpr KeyCode kIgnored[] = {keys::ShiftState, keys::WakeUp, keys::Paste,
                                           keys::WheelUp, keys::WheelDown};
    return std::find(std::begin(kIgnored), std::end(kIgnored), k) != std::end(kIgnored);
}

// --- yes/no question -------------------------------------------------------------

// The two buttons: where each is drawn (interior column width - n) and the screen
// columns of its mouse zone (x + width - from ... x + width - to).
struct YesNoButton {
    std::string_view label;
    int column;
    int zoneFrom, zoneTo;
    char answer;
};
constexpr YesNoButton kYesNoButtons[] = {
    {"< ^No >", 18, 19, 13, 'N'},
    {"< ^Yes >", 8, 9, 2, 'Y'},
};

void installYesNoZones(const Window& w) {
    auto& zones = yesNoZones();
    const int x = w.left + 1, y = w.top + 1;
    for (std::size_t i = 0; i < std::size(kYesNoButtons); ++i) {
        const YesNoButton& b = kYesNoButtons[i];
        MouseZone z;
        z.x1 = static_cast<std::uint16_t>(std::max(0, x + w.width - b.zoneFrom));
        z.x2 = static_cast<std::uint16_t>(std::max(0, x + w.width - b.zoneTo));
        z.y1 = z.y2 = static_cast<std::uint16_t>(y + w.height - 3);
        z.leftKey = static_cast<unsigned char>(b.answer);
        zones[i] = z;
    }
    installZones(zones);
}

// The answer a key gives, or none while the question goes on.
std::optional<char> yesNoAnswer(KeyCode k, std::size_t& selected) {
    if (k == keys::Left || k == keys::Right) {
        selected ^= 1;
        return std::nullopt;
    }
    if (k == KeyCode('Y') || k == KeyCode('y')) return 'Y';
    if (k == KeyCode('N') || k == KeyCode('n')) return 'N';
    if (k == keys::Enter) return kYesNoButtons[selected].answer;
    if (k == keys::Esc) return '\0';
    return std::nullopt;
}

void drawYesNoButtons(const Window& w, std::size_t selected) {
    for (std::size_t i = 0; i < std::size(kYesNoButtons); ++i) {
        const std::uint8_t attr = i == selected ? colour(ColorRole::SelectFiles) : w.colour;
        printInColour(w.width - kYesNoButtons[i].column, w.height - 2, kYesNoButtons[i].label,
                      attr);
    }
}

// --- choice box ------------------------------------------------------------------

constexpr std::size_t kMaxChoiceButtons = 20;

// One button of a choice line: its bytes from "<" to ">" and the cells it shows
// (carets take no cell), relative to the start of the line.
struct ChoiceButton {
    std::size_t byteBegin = 0, byteEnd = 0;
    int cellBegin = 0, cellEnd = 0;
    char hotkey = 0;
};

char upperAscii(char32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c < 0x80 ? static_cast<char>(c) : 0;
}

std::vector<ChoiceButton> parseChoiceButtons(std::string_view line) {
    std::vector<ChoiceButton> buttons;
    ChoiceButton current;
    bool inButton = false;
    int cell = 0;
    for (std::size_t i = 0; i < line.size() && buttons.size() < kMaxChoiceButtons;) {
        const text::Decoded d = text::decode(line.substr(i));
        if (d.cp == '^' && i + 1 < line.size()) {
            const text::Decoded key = text::decode(line.substr(i + 1));
            if (inButton && !current.hotkey) current.hotkey = upperAscii(key.cp);
            i += 1;  // the caret is hidden; its letter is shown as usual
            continue;
        }
        if (d.cp == '<' && !inButton) {
            current = ChoiceButton{i, 0, cell, 0, 0};
            inButton = true;
        } else if (d.cp == '>' && inButton) {
            current.byteEnd = i + 1;
            current.cellEnd = cell;
            buttons.push_back(current);
            inButton = false;
        }
        cell += text::display_width(line.substr(i, d.length));
        i += d.length;
    }
    return buttons;
}

void installChoiceZones(const Window& w, const std::vector<ChoiceButton>& buttons) {
    clearDialogZones();
    auto& zones = dialogZones();
    const int x0 = w.left + 1;             // screen column of interior column 1
    const int row = w.top + w.height - 2;  // the buttons line
    for (std::size_t i = 0; i < buttons.size() && i < kDialogZones; ++i) {
        MouseZone z;
        z.x1 = static_cast<std::uint16_t>(x0 + buttons[i].cellBegin);
        z.x2 = static_cast<std::uint16_t>(x0 + buttons[i].cellEnd);
        z.y1 = z.y2 = static_cast<std::uint16_t>(row);
        z.leftKey = static_cast<unsigned char>(buttons[i].hotkey);
        zones[i] = z;
    }
    installZones(zones);
}

void drawChoiceButtons(const Window& w, std::string_view line,
                       const std::vector<ChoiceButton>& buttons, std::size_t current) {
    printHotText(1, w.height - 2, line, w.width, 0);
    if (current >= buttons.size()) return;
    const ChoiceButton& b = buttons[current];
    printInColour(1 + b.cellBegin, w.height - 2, line.substr(b.byteBegin, b.byteEnd - b.byteBegin),
                  colour(ColorRole::SelectFiles));
}

// The hotkey letter a key chooses, 0 for Esc, or none while the question goes on.
std::optional<char> choiceAnswer(KeyCode k, const std::vector<ChoiceButton>& buttons,
                                 std::size_t& current) {
    if (k == keys::Esc) return '\0';
    const std::size_t count = buttons.size();
    if (count == 0) return std::nullopt;
    if (k == keys::Left) {
        current = current == 0 ? count - 1 : current - 1;
    } else if (k == keys::Right) {
        current = (current + 1) % count;
    } else if (k == keys::Enter) {
        return buttons[current].hotkey;
    } else if (k.value() < 0x80) {
        const char letter = upperAscii(k.value());
        const auto isHotkey = [&](const ChoiceButton& b) { return b.hotkey == letter; };
        if (letter >= 'A' && letter <= 'Z' && std::any_of(buttons.begin(), buttons.end(), isHotkey))
            return letter;
    }
    return std::nullopt;
}

// --- error box -------------------------------------------------------------------

constexpr int kErrorX = 10, kErrorY = 13, kErrorWidth = 60, kErrorHeight = 8;
constexpr std::int32_t kErrorFlags = ClearOnOpen | FrameSingle | Shadow | KeepCursor;
constexpr std::string_view kErrorTitle = " ERROR ";  // short enough to need no heap

struct ErrorBox {
    WindowSlot slot;
    bool shown = false;
};

ErrorBox& errorBox() {
    static ErrorBox box;
    return box;
}

int openErrorWindow() {
    const std::uint8_t attr = colour(ColorRole::Error);
    return openWindow(errorBox().slot, kErrorX, kErrorY, kErrorWidth, kErrorHeight, attr, attr,
                      kErrorFlags, kErrorTitle);
}

}  // namespace

KeyCode readAnswerKey() {
    if (!has_key_reader()) return keys::Esc;
    for (;;) {
        // A program that has been told to end waits for no answer: every box takes Esc.
        if (signals::terminate_requested()) return keys::Esc;
        const KeyCode k = key_reader().get_key();
        if (k == keys::Paste) key_reader().take_paste();  // a paste is no answer
        if (!ignoredByBoxes(k)) return k;
    }
}

KeyCode showMessage(std::string_view message) {
    const std::string text = fitText(message, textRoom(3));
    const TextMeasure m = measureText(text);
    const int width = boxWidth(m.measure), height = m.lines + 4;
    ModalBox box;
    if (!box.open(boxColumn(width), boxRow(height), width, height, ColorRole::Message,
                  kMessageFlags)) {
        return KeyCode();
    }
    printHotText(1, 1, text, width, 0);
    printHotText(1, box.window().height - 2, "Press any key !", width, 0);
    return readAnswerKey();
}

KeyCode showMessagef(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    return text ? showMessage(*text) : KeyCode();
}

int openInfoBox(WindowSlot& slot, std::string_view message) {
    const std::string text = fitText(message, textRoom(2));
    const TextMeasure m = measureText(text);
    const int width = boxWidth(m.measure), height = m.lines + 3;
    const std::uint8_t attr = colour(ColorRole::Info);
    if (openWindow(slot, boxColumn(width), boxRow(height), width, height, attr, attr,
                   kQuestionFlags) != 0) {
        return -1;
    }
    printHotText(1, 1, text, width, 0);
    return 0;
}

int openInfoBoxf(WindowSlot& slot, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    return text ? openInfoBox(slot, *text) : -1;
}

void closeInfoBox(WindowSlot& slot) {
    if (slot) destroyWindow(slot);
}

void flashInfo(std::string_view text) {
    WindowSlot slot;
    if (openInfoBox(slot, clipTo(text, kFlashBytes)) != 0) return;
    std::this_thread::sleep_for(kFlashTime);
    closeInfoBox(slot);
}

void flashInfof(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    if (text) flashInfo(*text);
}

char askYesNo(int preselect, std::string_view question) {
    const std::string text = fitText(question, textRoom(3));
    const TextMeasure m = measureText(text);
    const int width = boxWidth(m.measure);
    const int height = m.lines + 4;
    screen().cursor_shape(CursorShape::Hidden);
    ModalBox box;
    if (!box.open(boxColumn(width), boxRow(height), width, height, ColorRole::Question,
                  kQuestionFlags)) {
        return 0;
    }
    const Window& w = box.window();
    printHotText(1, 1, text, w.width, 0);
    installYesNoZones(w);
    std::size_t selected = preselect == 1 ? 1 : 0;
    for (;;) {
        drawYesNoButtons(w, selected);
        if (const auto answer = yesNoAnswer(readAnswerKey(), selected)) return *answer;
    }
}

char askYesNof(int preselect, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    return text ? askYesNo(preselect, *text) : 0;
}

char askChoice(std::string_view buttons, std::string_view question) {
    const std::string text = fitText(question, textRoom(4));
    const TextMeasure m = measureText(text);
    const int width = std::min(std::max(boxWidth(m.measure), text::display_width(buttons) + 2),
                               screen().columns() - 2);
    const int height = m.lines + 5;
    const std::vector<ChoiceButton> choices = parseChoiceButtons(buttons);
    screen().cursor_shape(CursorShape::Hidden);
    ModalBox box;
    if (!box.open(boxColumn(width), boxRow(height), width, height, ColorRole::Question,
                  kQuestionFlags)) {
        return 0;
    }
    const Window& w = box.window();
    printHotText(1, 1, text, w.width, 0);
    drawSeparator(nullptr, 1, w.height - 3);
    installChoiceZones(w, choices);
    std::size_t current = 0;
    for (;;) {
        drawChoiceButtons(w, buttons, choices, current);
        if (const auto answer = choiceAnswer(readAnswerKey(), choices, current)) return *answer;
    }
}

char askChoicef(std::string_view buttons, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    return text ? askChoice(buttons, *text) : 0;
}

KeyCode hintBox(int mode, std::string_view hint) {
    const std::string text = fitText(hint, {textRoom(0).cells, 1});
    const int measure = measureText(text).measure;
    const int cols = screen().columns(), rows = screen().rows();
    const Window* w = currentWindow();
    // Mode 1, or no window to sit on: the bottom right corner of the screen.
    int x = cols - measure + 2, y = rows;
    if (mode != 1 && w) {
        x = w->left + w->width - measure + 2;
        y = w->top + w->height;
    }
    if (y < 0 || y > rows) y = rows;
    if (x < 0 || x > cols - measure) x = cols - measure + 2;
    ModalBox box;
    if (!box.open(x, y, std::max(1, measure - 1), 1, ColorRole::Message, ClearOnOpen)) {
        return KeyCode();
    }
    printHotText(1, 1, text, box.window().width, 0);
    return readAnswerKey();
}

KeyCode hintBoxf(int mode, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    return text ? hintBox(mode, *text) : KeyCode();
}

void windowPrint(int x, int y, std::string_view text) {
    if (const Window* w = currentWindow())
        printHotText(x, y, clipTo(text, kPrintBytes), w->width, 0);
}

void windowPrintf(int x, int y, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    if (text) windowPrint(x, y, *text);
}

void windowPrintHere(std::string_view text) {
    const Window* w = currentWindow();
    if (!w) return;
    // The stored cursor is an offset from the corner; gotoWindowXY takes interior
    // positions, which for an unframed window are one more.
    const int shift = w->framed() ? 0 : 1;
    windowPrint(w->cursorCol + shift, w->cursorRow + shift, text);
}

void windowPrintfHere(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const auto text = formatArgs(fmt, args);
    va_end(args);
    if (text) windowPrintHere(*text);
}

// While the program is told to end, an operation stops: the question is not asked, and
// one that was waiting when the request came counts as answered Yes (its Esc would
// otherwise mean going on).
bool askCancel() {
    if (signals::terminate_requested()) return true;
    return askYesNo(1, " Cancel operation ? ") == 'Y' || signals::terminate_requested();
}

bool breakIn() {
    if (signals::terminate_requested()) return true;
    if (!has_key_reader() || !key_reader().break_requested()) return false;
    // An interrupt signal has been answered by this question; it must not ask again.
    signals::take_interrupted();
    return askCancel();
}

bool askContinue() {
    return askYesNo(1, " Continue ? ") == 'Y';
}

bool prepareErrorBox() {
    ErrorBox& box = errorBox();
    if (box.slot) return true;
    if (openErrorWindow() != 0) return false;
    closeWindow(box.slot.get());
    return true;
}

bool errorBoxPrepared() {
    return errorBox().slot != nullptr;
}

void openErrorBox() {
    ErrorBox& box = errorBox();
    if (!box.slot || box.shown) return;  // never a new record here: that would need memory
    box.shown = openErrorWindow() == 0;
}

void closeErrorBox() {
    ErrorBox& box = errorBox();
    if (!box.shown) return;
    closeWindow(box.slot.get());
    box.shown = false;
}

void resetErrorBoxForTests() {
    ErrorBox& box = errorBox();
    box.slot.reset();
    box.shown = false;
    setOutOfMemoryHandler(nullptr);
}

}  // namespace vx
