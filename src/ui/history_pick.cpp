// The history pick list: the window, its keys and what a choice does to the list.
#include "ui/history_pick.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/key_code.h"
#include "platform/screen.h"
#include "text/utf8.h"
#include "ui/colors.h"
#include "ui/history.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

// The mask box takes up to kMaskMax bytes and the command box up to kCommandMax bytes. Each is
// passed as max + 1, because a dialog keeps at most maxLength - 1 bytes.
constexpr int kMaskWidth = 20;
constexpr int kMaskMax = 80;
constexpr int kCommandMax = 254;

// Only A-Z is folded, by adding 32; every other code point stays as it is.
char32_t folded(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// Decodes into folded code points for maskMatches. An invalid unit is shifted past 0x10FFFF, so it
// never equals a real character, though '?' and '*' still match it. Advancing at least one byte
// keeps the loop going when decode reports length 0.
std::u32string units(std::string_view s) {
    std::u32string out;
    while (!s.empty()) {
        const text::Decoded d = text::decode(s);
        out.push_back(folded(d.valid ? d.cp : 0x110000 + d.cp));
        s.remove_prefix(std::max<std::size_t>(d.length, 1));
    }
    return out;
}

// "*" any run, "?" one character, the rest itself, ignoring the case of A-Z; the whole
// text against the whole mask.
bool maskMatches(std::u32string_view mask, std::u32string_view text) {
    // Greedy matching with one backtrack point: starM is the last '*' seen and starT the text
    // position it swallows up to. On a mismatch the star takes one more character. Example: mask
    // "a*c" on "abxc" matches 'a', notes '*' at t=1, grows the star past 'b' and 'x', then matches
    // 'c'.
    std::size_t m = 0, t = 0, starM = std::u32string_view::npos, starT = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == text[t])) {
            ++m;
            ++t;
        } else if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starT = t;
        } else if (starM != std::u32string_view::npos) {
            m = starM + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') ++m;
    return m == mask.size();
}

// shown_ holds indexes into the held list, so any erase from that list needs filter() before
// shown_ is used again.
class PickList {
public:
    PickList(HeldHistory& held, int tagFilter) : held_(held), tag_(tagFilter) { filter(); }

    bool empty() const { return shown_.empty(); }
    std::optional<std::string> run(bool editAsCommand);

private:
    void filter();
    void draw();
    void moveTo(long pos);
    void removeHighlighted();
    void askMask();
    void exportList();
    std::optional<std::string> choose(bool editAsCommand);

    HeldHistory& held_;
    int tag_;
    std::u32string mask_;
    std::vector<std::size_t> shown_;  // entries passing the tag and the mask, oldest first
    std::size_t sel_ = 0;             // in shown_
    std::size_t top_ = 0;             // the first shown entry on the page
    WindowSlot window_;
    int rows_ = 1, cols_ = 1;
};

void PickList::filter() {
    shown_.clear();
    const HistoryList& list = held_.entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (tag_ != 0 && list[i].tag != tag_) continue;
        if (!mask_.empty() && !maskMatches(mask_, units(list[i].text))) continue;
        shown_.push_back(i);
    }
    // The newest entry, on the last used row of the page.
    sel_ = shown_.empty() ? 0 : shown_.size() - 1;
    // Example: 25 shown entries on a 10-row page give sel_ 24 and top_ 15. The constructor runs
    // this with rows_ 1, and run() runs it again once the page size is known.
    top_ = sel_ >= static_cast<std::size_t>(rows_) ? sel_ + 1 - rows_ : 0;
}

void PickList::moveTo(long pos) {
    if (shown_.empty()) return;
    const long last = static_cast<long>(shown_.size()) - 1;
    // Clamping makes End (shown_.size()) and a PgUp or PgDn past either end land on the first or
    // last entry. top_ then moves just far enough to keep sel_ on the page.
    sel_ = static_cast<std::size_t>(std::clamp(pos, 0L, last));
    if (sel_ < top_) top_ = sel_;
    if (sel_ >= top_ + rows_) top_ = sel_ + 1 - rows_;
}

void PickList::draw() {
    Window* w = window_.get();
    selectWindow(w);
    screen().begin_hold(1);
    const std::uint8_t normal = w->colour;
    const HistoryList& list = held_.entries();
    // Rows past the last shown entry are written empty, so a longer list drawn before leaves
    // nothing behind.
    for (int r = 0; r < rows_; ++r) {
        const std::size_t i = top_ + static_cast<std::size_t>(r);
        const bool on = i < shown_.size();
        w->colour = on && i == sel_ ? colour(ColorRole::FileCursor) : normal;
        writeField(on ? std::string_view(list[shown_[i]].text) : std::string_view(), 1, r + 1,
                   cols_ - 1, FieldPad);
    }
    w->colour = normal;
    screen().end_hold(1);
    screen().flush_screen();
}

void PickList::removeHighlighted() {
    if (shown_.empty()) return;
    HistoryList& list = held_.entries();
    // The erase shifts the later indexes, so filter() rebuilds shown_. The old top and position
    // are then kept as far as the shorter list allows: removing the last of 5 shown entries at
    // position 4 leaves the selection on position 3.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(shown_[sel_]));
    held_.markChanged();
    const std::size_t sel = sel_, top = top_;
    filter();
    top_ = std::min(top, top_);
    moveTo(static_cast<long>(std::min(sel, shown_.empty() ? 0 : shown_.size() - 1)));
}

void PickList::askMask() {
    HistoryRecordingOff quiet;  // the mask is no text for the list it narrows
    std::string text;
    const KeyCode key = inputBox(text, "Mask :", (screen().columns() - kMaskWidth) / 2 + 1,
                                 screen().rows() / 2, kMaskWidth, kMaskMax + 1);
    // The dialog's window is destroyed when inputBox returns, so the pick window is made current
    // again before drawing.
    selectWindow(window_.get());
    // Only Enter applies the mask. An empty mask shows every entry of the tag again, and filter()
    // moves the selection back to the newest entry.
    if (key != keys::Enter) return;
    mask_ = units(text);
    filter();
}

void PickList::exportList() {
    std::string out;
    // Writes the whole held list, one entry per line, whatever the tag and the mask.
    for (const HistoryEntry& e : held_.entries()) out += e.text + "\n";
    const std::string& path = historyFiles().exportFile;
    if (!path.empty() && replaceHistoryFile(path, out))
        showMessagef("--> %s", path.c_str());
    else
        showMessagef("Cannot write %s", path.c_str());
    selectWindow(window_.get());
}

std::optional<std::string> PickList::choose(bool editAsCommand) {
    HistoryList& list = held_.entries();
    // Text and tag are copied because the edit box works on the copy and the entry itself may be
    // erased below.
    const std::size_t at = shown_[sel_];
    std::string text = list[at].text;
    const int tag = list[at].tag;
    if (editAsCommand) {
        HistoryRecordingOff quiet;
        const int width = std::max(screen().columns() - 10, 20);
        const KeyCode key = inputBoxCompact(text, "Command :", 6, screen().rows() / 2 - 1, width,
                                            kCommandMax + 1, 0);
        if (key != keys::Enter) return std::nullopt;
        if (text.empty()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            held_.markChanged();
            return std::nullopt;
        }
    }
    // The chosen text, edited or not, is added again with the picked entry's tag.
    addToHistoryList(list, text, tag, held_.list() == kDirectoryHistory);
    held_.markChanged();
    return text;
}

std::optional<std::string> PickList::run(bool editAsCommand) {
    const char* title = held_.list() == kDirectoryHistory ? " Select Directory " : " Select text ";
    if (openResultWindow(window_, title) != 0) return std::nullopt;
    // The page is two less than the window's height and width, and never less than one row and one
    // column.
    rows_ = std::max(window_->height - 2, 1);
    cols_ = std::max(window_->width - 2, 1);
    filter();
    std::optional<std::string> result;
    for (;;) {
        draw();
        const KeyCode key = readAnswerKey();
        const long sel = static_cast<long>(sel_);
        if (key == keys::Esc) break;
        if (key == keys::Up)
            moveTo(sel - 1);
        else if (key == keys::Down)
            moveTo(sel + 1);
        else if (key == keys::PgUp)
            moveTo(sel - rows_);
        else if (key == keys::PgDn)
            moveTo(sel + rows_);
        else if (key == keys::Home)
            moveTo(0);
        else if (key == keys::End)
            moveTo(static_cast<long>(shown_.size()));
        else if (key == keys::Del)
            removeHighlighted();
        else if (key == KeyCode('k'))
            askMask();
        else if (key == keys::Alt('y'))
            exportList();
        else if (key == keys::Enter && !shown_.empty()) {
            result = choose(editAsCommand);
            break;
        }
    }
    destroyWindow(window_);
    return result;
}

}  // namespace

std::optional<std::string> pickHistory(int tagFilter, bool editAsCommand, int list) {
    // Refuses while a history is already held, and for any list other than these two.
    if (historyHeld() || (list != kTextHistory && list != kDirectoryHistory)) return std::nullopt;
    HeldHistory held(list);
    PickList pick(held, tagFilter);
    if (pick.empty()) return std::nullopt;
    return pick.run(editAsCommand);
}

std::optional<std::string> pickStoredDirectory() {
    return pickHistory(kTagStoredDirectory, false, kTextHistory);
}

std::optional<std::string> pickCommand() {
    return pickHistory(kTagCommand, true, kTextHistory);
}

void installHistoryHooks() {
    LineEditHooks& hooks = lineEditHooks();
    // These lambdas turn the hooks' (list, tag) order into the called functions' order. A pick
    // made from the line editor is never edited as a command.
    hooks.pickHistory = [](int list, int tag) { return pickHistory(tag, false, list); };
    hooks.addHistory = [](const std::string& text, int list, int tag) {
        addHistory(text, tag, list);
    };
}

}  // namespace vx
