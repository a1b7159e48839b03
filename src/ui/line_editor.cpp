// The line editor's key loop: a table of key rules, the character filters, insert and
// overwrite, horizontal scrolling by display cells, case conversion and pastes.
#include "ui/line_editor.h"

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <vector>

#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/format.h"
#include "text/tab_layout.h"
#include "text/utf8.h"
#include "text/width.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

struct EditorSettings {
    bool insert = false;
    CharFilter filter = CharFilter::Text;
    bool altVChoseAnyByte = false;  // so the first ALT_V selects the any-byte filter
    bool recordHistory = true;
    LineEditHooks hooks;
};

EditorSettings& settings() {
    static EditorSettings s;
    return s;
}

// ---- characters: the editor moves by character, a character being one decoded unit
// (an invalid byte is a unit of its own) with the zero-width marks that follow it.

bool isMark(std::string_view s, std::size_t pos) {
    const text::Decoded d = text::decode(s.substr(pos));
    return d.valid && d.cp != 0 && text::char_width(d.cp) == 0;
}

std::size_t nextStop(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return s.size();
    pos += text::decode(s.substr(pos)).length;
    while (pos < s.size() && isMark(s, pos)) pos += text::decode(s.substr(pos)).length;
    return pos;
}

// The last character boundary at or before `pos`.
std::size_t alignStop(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return s.size();
    std::size_t p = 0;
    for (std::size_t n = nextStop(s, p); n <= pos && n > p; n = nextStop(s, p)) p = n;
    return p;
}

std::size_t prevStop(std::string_view s, std::size_t pos) {
    return pos == 0 ? 0 : alignStop(s, pos - 1);
}

int cellsBetween(std::string_view s, std::size_t from, std::size_t to) {
    return text::display_width(s.substr(from, to - from));
}

// ---- kept tabs: an editor line shows a tab as '\t' followed by the blanks up to its
// stop. Those blanks belong to the tab; an edit works on the line without them (one byte
// a tab) and the line is laid out again afterwards, so the tabs after the edit keep
// their stops and no blank of a tab turns into a blank of the text.

// The bytes of `s` that are blanks belonging to a tab.
std::vector<bool> tabBlanks(std::string_view s, int tabSize) {
    std::vector<bool> owned(s.size(), false);
    long column = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '\t') {
            const long stop = (column / tabSize + 1) * tabSize;
            ++column;
            ++i;
            for (; column < stop && i < s.size() && s[i] == ' '; ++column, ++i) owned[i] = true;
            continue;
        }
        std::size_t length = 1;
        column += text::layout_columns(s, i, length);
        i += length;
    }
    return owned;
}

// The line without the tabs' blanks; `cursor` follows (one inside a tab's blanks comes
// to just after the tab).
std::string withoutTabBlanks(std::string_view s, int tabSize, std::size_t& cursor) {
    const std::vector<bool> owned = tabBlanks(s, tabSize);
    std::string out;
    out.reserve(s.size());
    std::size_t mapped = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == cursor) mapped = out.size();
        if (!owned[i]) out.push_back(s[i]);
    }
    cursor = cursor >= s.size() ? out.size() + (cursor - s.size()) : mapped;
    return out;
}

// ---- the key table

enum class Act : std::uint8_t {
    Ignore,
    Backspace,
    InsertTab,
    ToStart,
    ToEnd,
    Left,
    Right,
    ToggleInsert,
    Delete,
    PickHistory,
    Clear,
    ToggleFilter,
    Upper,
    Lower,
    Capitalize,
    DeleteToEnd,
    Restore,
    Click,
};

constexpr std::uint32_t kAlways = 0x80000000;
constexpr std::uint32_t EL = EditEditorLine, UD = EditUpDownEnd, HI = EditHistory,
                        DF = EditDialogField, BR = EditBrowse, NC = EditNoConversion;

struct KeyRule {
    std::uint32_t key;
    Act act;
    std::uint32_t endsWith;  // edit flags under which the key ends the edit
    bool actsOnEnding;       // acts only when it ends the edit (else it is ignored)
};

constexpr KeyRule kRules[] = {
    {keys::Backspace.value(), Act::Backspace, 0, false},
    {keys::Tab.value(), Act::InsertTab, EL | HI | DF, true},
    {keys::ShiftTab.value(), Act::Ignore, EL | HI | DF, false},
    {keys::Enter.value(), Act::Ignore, kAlways, false},
    {keys::Esc.value(), Act::Ignore, kAlways, false},
    {keys::Home.value(), Act::ToStart, EL | BR, false},
    {0x0447, Act::ToStart, EL, false},  // CTRL_Home
    {keys::End.value(), Act::ToEnd, EL | BR, false},
    {0x044F, Act::ToEnd, EL, false},  // CTRL_End
    {keys::Left.value(), Act::Left, BR, false},
    {0x044B, Act::Left, EL, false},  // CTRL_Left
    {keys::Right.value(), Act::Right, BR, false},
    {0x044D, Act::Right, EL, false},  // CTRL_Right
    {keys::Up.value(), Act::Ignore, EL | UD | DF, false},
    {keys::Down.value(), Act::Ignore, EL | UD | DF, false},
    {keys::PgUp.value(), Act::Ignore, EL | DF, false},
    {keys::PgDn.value(), Act::Ignore, EL | DF, false},
    {keys::Ins.value(), Act::ToggleInsert, BR, false},
    {keys::Del.value(), Act::Delete, BR, false},
    {0x0448, Act::PickHistory, 0, false},  // CTRL_Up
    {keys::Alt('d').value(), Act::Clear, EL | BR, false},
    {keys::Alt('v').value(), Act::ToggleFilter, BR, false},
    {keys::ShiftF(1).value(), Act::Upper, BR | NC, false},
    {keys::ShiftF(2).value(), Act::Lower, BR | NC, false},
    {keys::ShiftF(3).value(), Act::Capitalize, BR | NC, false},
    {keys::Ctrl('e').value(), Act::DeleteToEnd, BR, false},
    {keys::CtrlF(9).value(), Act::Restore, BR | NC, false},
    {keys::ShiftState.value(), Act::Ignore, BR | NC, false},
    {keys::WakeUp.value(), Act::Ignore, EL, false},
    {kClickKey, Act::Click, EL | BR, true},
    {kRightClickKey, Act::Click, EL | BR, true},
};

const KeyRule* findRule(KeyCode k) {
    for (const KeyRule& r : kRules)
        if (r.key == k.value()) return &r;
    return nullptr;
}

// The grey keypad keys type their characters, except under the COMMANDER layout.
struct GreyKey {
    KeyCode key;
    char ch;
};
constexpr GreyKey kGreyKeys[] = {
    {keys::GrayStar, '*'}, {keys::GrayPlus, '+'}, {keys::GrayMinus, '-'}};

bool commanderLayout() {
    const auto& layout = settings().hooks.keyLayout;
    return layout && layout() == kCommanderLayout;
}

KeyCode readKey() {
    return has_key_reader() ? key_reader().get_key() : keys::Esc;
}

bool byteInFilter(std::uint32_t v) {
    switch (settings().filter) {
        case CharFilter::Text:
            return v >= 32 && v <= 255;
        case CharFilter::Digits:
            return v >= '0' && v <= '9';
        case CharFilter::AnyByte:
            return v <= 255;
    }
    return false;
}

// The bytes a key types under the active filter, if it types any.
std::optional<std::string> typedBytes(KeyCode k) {
    const std::uint32_t v = k.value();
    if (k.is_unicode()) {
        if (settings().filter == CharFilter::Digits) return std::nullopt;
        return text::encode(char32_t(v - KeyCode::kUnicodeBase));
    }
    if (!byteInFilter(v)) return std::nullopt;
    return std::string(1, static_cast<char>(v));
}

// A terminal has no Alt+numpad: with the any-byte filter CTRL_A ... CTRL_Z type 1 ... 26.
std::optional<char> controlByte(KeyCode k) {
    const std::uint32_t v = k.value();
    if (settings().filter != CharFilter::AnyByte || v < 0x0401 || v > 0x041A) return std::nullopt;
    return static_cast<char>(v - 0x0400);
}

// Pasted text as the field takes it: line breaks and tabs become blanks, other control
// characters go, and characters outside the filter are left out.
std::string pasteText(std::string_view raw) {
    std::string out;
    for (std::size_t pos = 0; pos < raw.size();) {
        const text::Decoded d = text::decode(raw.substr(pos));
        const std::string_view unit = raw.substr(pos, d.length);
        pos += d.length;
        if (!d.valid) {
            if (settings().filter != CharFilter::Digits) out += unit;
            continue;
        }
        char32_t cp = d.cp;
        if (cp == '\r' || cp == '\n' || cp == '\t') cp = ' ';
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) continue;
        if (settings().filter == CharFilter::Digits && (cp < '0' || cp > '9')) continue;
        if (cp == d.cp)
            out += unit;
        else
            text::append(out, cp);
    }
    return out;
}

enum class CaseMode : std::uint8_t { Upper, Lower, Capitalize };

// Invalid bytes stay as they are; the case tables are the locale's.
std::string convertCase(std::string_view s, CaseMode mode) {
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
        const text::Decoded d = text::decode(s.substr(pos));
        const bool upper = mode == CaseMode::Upper || (mode == CaseMode::Capitalize && pos == 0);
        if (!d.valid)
            out += s[pos];
        else
            text::append(out, char32_t(upper ? std::towupper(static_cast<wint_t>(d.cp))
                                             : std::towlower(static_cast<wint_t>(d.cp))));
        pos += d.length;
    }
    return out;
}

// ---- one edit

class LineEdit {
public:
    LineEdit(int column, int row, std::string& buffer, int visible, int maxLength,
             std::uint32_t flags, EditorLine* line)
        : buf_(buffer),
          undo_(buffer),
          column_(column),
          row_(row),
          visible_(std::max(visible, 0)),
          max_(static_cast<std::size_t>(std::max(visible_ == 0 ? maxLength : maxLength - 1, 0))),
          flags_(flags),
          line_(line),
          replacePending_((flags & EditKeepText) == 0) {}

    KeyCode run(std::size_t& cursor);

private:
    bool editorLine() const { return (flags_ & EditEditorLine) != 0; }
    void start(std::size_t cursorIn);
    void show();
    std::optional<KeyCode> handle(KeyCode raw);
    std::optional<KeyCode> handlePlain(KeyCode raw);
    bool tabbed() const;
    bool changesText(KeyCode raw, KeyCode k) const;
    std::optional<KeyCode> overTab(KeyCode k) const;
    std::optional<KeyCode> withoutBlanks(KeyCode raw, KeyCode k);
    KeyCode translate(KeyCode k) const;
    std::optional<KeyCode> apply(const KeyRule& rule, KeyCode k);
    bool ends(const KeyRule& rule) const;
    void act(Act a);
    void finish(KeyCode key);

    void type(std::string_view ch);
    void paste();
    bool put(std::string_view ch);
    bool makeRoom(std::size_t add, std::size_t removed);
    void refuse() const;
    void pickHistory();
    void convert(CaseMode mode);
    void clickTo();
    void pad();
    void scrollToCursor();
    int cursorWidth() const;

    std::string& buf_;
    const std::string undo_;
    const int column_, row_, visible_;
    const std::size_t max_;
    const std::uint32_t flags_;
    EditorLine* const line_;
    bool replacePending_;     // the first character typed replaces the proposed text
    std::size_t cursor_ = 0;  // byte offset, always at a character boundary
    std::size_t first_ = 0;   // byte offset of the first character shown
    int fieldScreenX_ = 0;    // 0-based screen column of the field's first cell
};

KeyCode LineEdit::run(std::size_t& cursor) {
    start(cursor);
    KeyCode end;
    for (;;) {
        show();
        if (const auto key = handle(readKey())) {
            end = *key;
            break;
        }
    }
    finish(end);
    cursor = cursor_;
    return end;
}

void LineEdit::start(std::size_t cursorIn) {
    if (editorLine()) pad();
    switch (flags_ & EditStartMask) {
        case EditStartEnd:
            cursor_ = buf_.size();
            break;
        case EditStartAt:
            cursor_ = alignStop(buf_, std::min(cursorIn, buf_.size()));
            // A cursor inside a tab's blanks stands on the tab.
            if (tabbed()) {
                const std::vector<bool> owned = tabBlanks(buf_, line_->tabSize);
                while (cursor_ > 0 && cursor_ < owned.size() && owned[cursor_]) --cursor_;
            }
            break;
        default:
            cursor_ = 0;
            break;
    }
    scrollToCursor();
    // The text editor's line places the cursor with its first redraw: nothing is sent
    // before it.
    const bool later = editorLine() && line_ && line_->redraw;
    if (later) gotoWindowXYLater(column_, row_);
    else gotoWindowXY(column_, row_);
    const Window* w = currentWindow();
    fieldScreenX_ = w ? w->left + w->cursorCol : column_ - 1;
    screen().cursor_shape(insertMode() ? CursorShape::Large : CursorShape::Normal, !later);
}

void LineEdit::show() {
    if (!editorLine()) {
        const std::string shown =
            text::pad_to_columns(std::string_view(buf_).substr(first_), visible_ + 1);
        writeField(shown, column_, row_, visible_, FieldPad);
    }
    // The text editor draws its own line and places the cursor with the changed cells
    // (it may move it over its own columns).
    if (editorLine() && line_ && line_->redraw) {
        gotoWindowXYLater(column_ + cellsBetween(buf_, first_, cursor_), row_);
        line_->redraw(buf_, cursor_);
        return;
    }
    gotoWindowXY(column_ + cellsBetween(buf_, first_, cursor_), row_);
}

std::optional<KeyCode> LineEdit::handle(KeyCode raw) {
    if (tabbed()) {
        const KeyCode k = raw == keys::Paste ? raw : translate(raw);
        if (const auto r = overTab(k)) return r;
        if (changesText(raw, k)) return withoutBlanks(raw, k);
    }
    return handlePlain(raw);
}

bool LineEdit::tabbed() const {
    return editorLine() && line_ && line_->tabSize > 0 && buf_.find('\t') != std::string::npos;
}

// Right on a tab or in its blanks and Left in its blanks or just after them go back to
// the caller, which moves over the whole tab.
std::optional<KeyCode> LineEdit::overTab(KeyCode k) const {
    if (k != keys::Left && k != keys::Right) return std::nullopt;
    const std::vector<bool> owned = tabBlanks(buf_, line_->tabSize);
    auto blank = [&](std::size_t i) { return i < owned.size() && owned[i]; };
    if (k == keys::Right && ((cursor_ < buf_.size() && buf_[cursor_] == '\t') || blank(cursor_))) return k;
    if (k == keys::Left && (blank(cursor_) || (cursor_ > 0 && blank(cursor_ - 1)))) return k;
    return std::nullopt;
}

bool LineEdit::changesText(KeyCode raw, KeyCode k) const {
    if (raw == keys::Paste || controlByte(raw)) return true;
    if (const KeyRule* rule = findRule(k)) {
        if (ends(*rule)) return false;
        switch (rule->act) {
            case Act::Backspace:
            case Act::Delete:
            case Act::DeleteToEnd:
            case Act::Upper:
            case Act::Lower:
            case Act::Capitalize:
                return true;
            default:
                return false;
        }
    }
    return typedBytes(k).has_value();
}

// An edit of a line with tabs: done on the line without the tabs' blanks, which are
// laid out again afterwards. Backspace or Del that removed a tab end the edit.
std::optional<KeyCode> LineEdit::withoutBlanks(KeyCode raw, KeyCode k) {
    const int tabSize = line_->tabSize;
    const std::string shown = buf_;
    const std::size_t shownCursor = cursor_;
    const auto tabs = std::count(buf_.begin(), buf_.end(), '\t');
    buf_ = withoutTabBlanks(shown, tabSize, cursor_);
    const std::optional<KeyCode> result = handlePlain(raw);
    buf_ = text::expand_tabs(std::string(buf_), true, tabSize, &cursor_);
    // The padding gives way to the blanks the tabs took back.
    while (buf_.size() > max_ && buf_.size() > cursor_ && buf_.back() == ' ') buf_.pop_back();
    if (buf_.size() > max_) {
        buf_ = shown;
        cursor_ = shownCursor;
        refuse();
        return std::nullopt;
    }
    if (editorLine()) pad();
    if (!result && (k == keys::Backspace || k == keys::Del) &&
        std::count(buf_.begin(), buf_.end(), '\t') < tabs)
        return k;
    return result;
}

std::optional<KeyCode> LineEdit::handlePlain(KeyCode raw) {
    if (raw == keys::Paste) {
        paste();
        return std::nullopt;
    }
    // The wheel scrolls lists; a field has nothing to scroll.
    if (raw == keys::WheelUp || raw == keys::WheelDown) return std::nullopt;
    if (const auto byte = controlByte(raw)) {
        type(std::string(1, *byte));
        return std::nullopt;
    }
    const KeyCode k = translate(raw);
    if (const KeyRule* rule = findRule(k)) return apply(*rule, k);
    if (const auto bytes = typedBytes(k)) {
        type(*bytes);
        return std::nullopt;
    }
    if (flags_ & (EditEditorLine | EditHistory | EditDialogField)) return k;
    return std::nullopt;
}

KeyCode LineEdit::translate(KeyCode k) const {
    if (commanderLayout()) {
        if ((flags_ & (EditBrowse | EditNoConversion)) == 0) return k;
        if (k == keys::Ctrl('d')) return keys::Right;
        if (k == keys::Ctrl('s')) return keys::Left;
        return k;
    }
    for (const GreyKey& g : kGreyKeys)
        if (k == g.key) return KeyCode(static_cast<std::uint32_t>(g.ch));
    return k;
}

bool LineEdit::ends(const KeyRule& rule) const {
    if (rule.endsWith & kAlways) return true;
    if (flags_ & rule.endsWith) return true;
    return KeyCode(rule.key) == keys::ShiftState && editorLine() && commanderLayout();
}

std::optional<KeyCode> LineEdit::apply(const KeyRule& rule, KeyCode k) {
    const bool ending = ends(rule);
    if (rule.actsOnEnding) {
        if (!ending) return std::nullopt;
        act(rule.act);
        return k;
    }
    if (ending) return k;
    act(rule.act);
    return std::nullopt;
}

void LineEdit::act(Act a) {
    const std::string_view s = buf_;
    switch (a) {
        case Act::Ignore:
            return;
        case Act::Backspace:
            if (cursor_ == 0) break;
            {
                const std::size_t from = prevStop(s, cursor_);
                buf_.erase(from, cursor_ - from);
                cursor_ = from;
            }
            break;
        case Act::InsertTab:
            if (editorLine() && insertMode() && line_ && line_->keepTabs && !put("\t")) refuse();
            break;
        case Act::ToStart:
            cursor_ = 0;
            break;
        case Act::ToEnd:
            cursor_ = buf_.size();
            break;
        case Act::Left:
            cursor_ = prevStop(s, cursor_);
            break;
        case Act::Right:
            cursor_ = nextStop(s, cursor_);
            break;
        case Act::ToggleInsert:
            setInsertMode(!insertMode());
            screen().cursor_shape(insertMode() ? CursorShape::Large : CursorShape::Normal);
            return;  // a mode change keeps a proposed text replaceable
        case Act::Delete:
            buf_.erase(cursor_, nextStop(s, cursor_) - cursor_);
            break;
        case Act::PickHistory:
            pickHistory();
            break;
        case Act::Clear:
            buf_.clear();
            cursor_ = first_ = 0;
            break;
        case Act::ToggleFilter:
            settings().altVChoseAnyByte = !settings().altVChoseAnyByte;
            setCharFilter(settings().altVChoseAnyByte ? CharFilter::AnyByte : CharFilter::Text);
            return;
        case Act::Upper:
            convert(CaseMode::Upper);
            break;
        case Act::Lower:
            convert(CaseMode::Lower);
            break;
        case Act::Capitalize:
            convert(CaseMode::Capitalize);
            break;
        case Act::DeleteToEnd:
            buf_.erase(cursor_);
            break;
        case Act::Restore:
            buf_ = undo_;
            cursor_ = alignStop(buf_, cursor_);
            break;
        case Act::Click:
            clickTo();
            break;
    }
    replacePending_ = false;
    if (editorLine()) pad();
    scrollToCursor();
}

void LineEdit::finish(KeyCode key) {
    // The text editor shows the cursor again at once, mostly on the same cell: the hidden
    // cursor goes out only with a flush that comes before.
    screen().cursor_shape(CursorShape::Hidden, !editorLine());
    // ALT_J (0x0824) leaves an editor line as it is; the padding goes otherwise.
    if (editorLine() && key.value() != 0x0824) {
        const std::size_t end = buf_.find_last_not_of(" \t");
        buf_.erase(end == std::string::npos ? 0 : end + 1);
    }
    if ((flags_ & EditHistory) && buf_ != undo_) recordInput(buf_);
}

void LineEdit::type(std::string_view ch) {
    if (replacePending_) {
        buf_.clear();
        cursor_ = first_ = 0;
        replacePending_ = false;
    }
    if (!put(ch)) refuse();
    if (editorLine()) pad();
    scrollToCursor();
}

// A paste goes in as typed characters, whole or not at all.
void LineEdit::paste() {
    const std::string text =
        pasteText(has_key_reader() ? key_reader().take_paste() : std::string());
    if (text.empty()) return;
    const std::string before = buf_;
    const std::size_t cursorBefore = cursor_, firstBefore = first_;
    if (replacePending_) {
        buf_.clear();
        cursor_ = first_ = 0;
    }
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = nextStop(text, pos);
        if (!put(std::string_view(text).substr(pos, next - pos))) {
            buf_ = before;
            cursor_ = cursorBefore;
            first_ = firstBefore;
            refuse();
            return;
        }
        pos = next;
    }
    replacePending_ = false;
    if (editorLine()) pad();
    scrollToCursor();
}

// Inserts or overwrites one character at the cursor; false when it does not fit.
bool LineEdit::put(std::string_view ch) {
    const bool overwrite = !insertMode() && cursor_ < buf_.size();
    const std::size_t replaced = overwrite ? nextStop(buf_, cursor_) - cursor_ : 0;
    if (!makeRoom(ch.size(), replaced)) return false;
    buf_.replace(cursor_, replaced, ch);
    cursor_ += ch.size();
    return true;
}

// An editor line is padded to its maximum: its trailing blanks give way to new text.
bool LineEdit::makeRoom(std::size_t add, std::size_t removed) {
    auto fits = [&] { return buf_.size() - removed + add <= max_; };
    while (!fits() && editorLine() && buf_.size() > cursor_ + removed && buf_.back() == ' ')
        buf_.pop_back();
    return fits();
}

void LineEdit::refuse() const {
    const std::string message = sformat(" Too long: this field holds %zu bytes ", max_);
    if (const auto& hook = settings().hooks.refused) {
        hook(message);
        return;
    }
    flashInfo(message);
    screen().cursor_shape(insertMode() ? CursorShape::Large : CursorShape::Normal);
}

void LineEdit::pickHistory() {
    const auto& hook = settings().hooks.pickHistory;
    if (!(flags_ & (EditHistory | EditDialogField | EditUpDownEnd)) || !hook) return;
    const std::optional<std::string> picked = hook(0, 0);
    if (!picked) return;
    buf_ = picked->substr(0, text::clip_bytes(*picked, max_));
    cursor_ = buf_.size();
    first_ = 0;
}

void LineEdit::convert(CaseMode mode) {
    std::string converted = convertCase(buf_, mode);
    if (converted.size() > std::max(max_, buf_.size())) {
        refuse();
        return;
    }
    buf_ = std::move(converted);
    cursor_ = alignStop(buf_, cursor_);
}

// A click puts the cursor on the character under it and tells the caller the row.
void LineEdit::clickTo() {
    if (!has_key_reader()) return;
    const int target = key_reader().mouse_x() - fieldScreenX_;
    std::size_t pos = first_;
    for (int cells = 0; pos < buf_.size();) {
        const std::size_t next = nextStop(buf_, pos);
        cells += cellsBetween(buf_, pos, next);
        if (cells > target) break;
        pos = next;
    }
    cursor_ = pos;
    if (line_) line_->clickedRow = key_reader().mouse_y();
}

void LineEdit::pad() {
    if (buf_.size() < max_) buf_.append(max_ - buf_.size(), ' ');
}

int LineEdit::cursorWidth() const {
    if (cursor_ >= buf_.size()) return 1;
    return std::max(1, cellsBetween(buf_, cursor_, nextStop(buf_, cursor_)));
}

// The character under the cursor stays wholly inside the field; the text scrolls by
// whole characters.
void LineEdit::scrollToCursor() {
    // The text editor scrolls its own line (and its lines are long: no walk here).
    if (editorLine()) return;
    first_ = alignStop(buf_, std::min(first_, cursor_));
    const int cells = visible_ + 1;
    while (first_ < cursor_ && cellsBetween(buf_, first_, cursor_) + cursorWidth() > cells)
        first_ = nextStop(buf_, first_);
}

}  // namespace

void setCharFilter(CharFilter filter) {
    settings().filter = filter;
}
CharFilter charFilter() {
    return settings().filter;
}
void setInsertMode(bool on) {
    settings().insert = on;
}
bool insertMode() {
    return settings().insert;
}
void setHistoryRecording(bool on) {
    settings().recordHistory = on;
}
bool historyRecording() {
    return settings().recordHistory;
}
LineEditHooks& lineEditHooks() {
    return settings().hooks;
}

void recordInput(const std::string& text) {
    const auto& hook = settings().hooks.addHistory;
    if (!text.empty() && settings().recordHistory && hook) hook(text, 0, 0);
}

KeyCode editLine(int column, int row, std::string& buffer, int visible, int maxLength,
                 std::uint32_t flags, std::size_t& cursor, EditorLine* line) {
    LineEdit edit(column, row, buffer, visible, maxLength, flags, line);
    return edit.run(cursor);
}

void resetLineEditorForTests() {
    settings() = EditorSettings{};
}

}  // namespace vx
