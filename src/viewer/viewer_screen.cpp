// The full-screen viewer on the modal loop. Three windows: the top row (the menu bar,
// the date, time and attributes; the status line in the COMMANDER layout), the text
// area, and the bottom row (the status line and the scroll targets; the function-key
// bar in the COMMANDER layout). The document does the reading and formatting.
#include "viewer/viewer_screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "editor/keywords.h"
#include "editor/line_painter.h"
#include "editor/search_state.h"
#include "editor/text_match.h"
#include "config/setup_file.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/mouse_zone.h"
#include "platform/screen.h"
#include "ui/modal_loop.h"
#include "text/width.h"
#include "ui/clock_field.h"
#include "ui/colors.h"
#include "ui/form.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/window.h"
#include "viewer/view_document.h"

namespace vx::viewer {

namespace {

constexpr const char* kCommanderKeyBar =
    " ^1Help   ^2Wrap   ^3      ^4Hex   ^5Filter^6        ^7Search ^8        ^9PullDn  ^1^0Quit";

// Ctrl with Home, End, PgUp and PgDn: the scroll targets' codes, which do nothing here.
constexpr KeyCode kCtrlHome{keys::kCtrl | 0x47}, kCtrlEnd{keys::kCtrl | 0x4F},
    kCtrlPgUp{keys::kCtrl | 0x49}, kCtrlPgDn{keys::kCtrl | 0x51};

// File-find mode's answers.
constexpr const char* kAnswerBar =
    "Abort = ^E^S^C     ^File skip   ^Hexdump   ^Search only   ^Edit   ^Invalid   CTRL_F     ";

// A search that runs longer than this shows its progress.
constexpr auto kSearchProgressAfter = std::chrono::milliseconds(500);

std::string attribute_letters(std::uint8_t attr) {
    std::string s;
    s += (attr & fs::kAttrHidden) ? 'H' : '.';
    s += (attr & fs::kAttrSystem) ? 'S' : '.';
    s += (attr & fs::kAttrReadOnly) ? 'R' : '.';
    s += (attr & fs::kAttrArchive) ? 'A' : '.';
    return s;
}

MouseZone zone(int x1, int y1, int x2, int y2, KeyCode left, KeyCode right = KeyCode()) {
    return MouseZone::cells(x1, y1, x2, y2, left, right);
}

// The full screen's clickable places: the answer bar (file-find mode), the scroll
// targets at the end of the bottom row, the menu titles, the first rows (up), the last
// rows (down) and the left edge between them (scroll left).
std::vector<MouseZone> viewer_zones(int columns, bool menus, bool find) {
    const int right = columns - 1;
    std::vector<MouseZone> z;
    z.push_back(zone(0, -2, 12, -2, keys::Esc));
    z.push_back(zone(69, -2, 74, -2, keys::Ctrl('f')));
    if (find) {
        z.push_back(zone(16, -2, 24, -2, KeyCode('F')));
        z.push_back(zone(28, -2, 34, -2, KeyCode('H')));
        z.push_back(zone(38, -2, 47, -2, KeyCode('S')));
        z.push_back(zone(51, -2, 54, -2, KeyCode('E')));
        z.push_back(zone(58, -2, 65, -2, KeyCode('I')));
    }
    z.push_back(zone(right - 3, -1, right - 3, -1, keys::PgUp, keys::Up));
    z.push_back(zone(right - 2, -1, right - 2, -1, keys::PgDn, keys::Down));
    z.push_back(zone(right - 1, -1, right - 1, -1, kCtrlHome));
    z.push_back(zone(right, -1, right, -1, kCtrlEnd));
    if (menus) {
        z.push_back(zone(2, 0, 8, 0, keys::Alt('f')));
        z.push_back(zone(11, 0, 18, 0, keys::Alt('p')));
    }
    z.push_back(zone(0, 1, right, 5, keys::Up, keys::PgUp));
    z.push_back(zone(0, -8, right, -3, keys::Down, keys::PgDn));
    z.push_back(zone(0, 1, 6, -3, keys::Left, keys::ShiftTab));
    z.push_back(MouseZone::end());
    return z;
}

// Fills the interior of window `w` with the rows. Text rows go through the editor's line
// painter: keywords of the file's kind (the table loaded for it), comments carried from
// row to row, and the hits of `hits`; hex rows are drawn as they are.
void draw_view_rows(Window* w, const std::vector<ViewRow>& rows, bool hex, const editor::TextMatcher& hits) {
    const int height = w->framed() ? w->height - 2 : w->height;
    const int width = w->framed() ? w->width - 2 : w->width;
    editor::PaintStyle style;
    style.text_colour = w->colour;
    style.search = hits.empty() ? nullptr : &hits;
    bool in_comment = false;
    for (int y = 0; y < height; ++y) {
        const std::string& text = y < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(y)].text
                                                                  : std::string();
        if (hex) writeField(text, 1, y + 1, width - 1, FieldPad);
        else in_comment = editor::PaintLine(text, 0, in_comment, 0, y + 1, style);
    }
}

class ViewerScreen final : public ModalLoop {
public:
    ViewerScreen(std::string path, std::unique_ptr<ViewDocument> doc, bool commander)
        : path_(std::move(path)), doc_(std::move(doc)), commander_(commander) {
        if (auto a = fs::get_attributes(path_)) info_ = a.value;
    }
    // File-find mode: the answer bar, and the match found before the screen opened.
    void find_mode(std::uint64_t match) {
        find_ = true;
        matched_ = true;
        last_match_ = match;
    }
    // The interactive view inside a panel's window: no bars, no menus, no zones of its
    // own; Tab, z and Z hand the keys back to the panels.
    void panel_mode(Window* w) { panel_ = w; }

private:
    void begin() override {
        editor::LoadKeywords(path_);
        // In the COMMANDER layout the first row is the status line: no clock over it.
        if (commander_ && !panel_) set_commander_clock_visible(false);
    }
    void lay_out() override;
    void dispatch(KeyCode key) override;
    void end() override;

    void draw();
    void draw_status();
    void draw_rows();
    void search(bool again);
    void report_read_error();

    std::string path_;
    std::unique_ptr<ViewDocument> doc_;
    bool commander_;
    fs::DirEntry info_;
    WindowSlot top_, text_, bottom_, answers_;
    bool find_ = false;
    bool placed_ = false;  // the first match was put on the screen
    std::uint64_t last_match_ = 0;
    bool matched_ = false;
    std::uint64_t delta_after_search_ = 0;
    Window* panel_ = nullptr;
    Window* caller_window_ = nullptr;
    bool laid_out_ = false;
};

void ViewerScreen::lay_out() {
    if (panel_) {
        // A resize moves the panels: the view hands the keys back and the panels are
        // laid out again around the new size.
        if (laid_out_) {
            leave(0);
            key_reader().inject_wakeup();  // the key wait returns and the loop ends
            return;
        }
        laid_out_ = true;
        caller_window_ = currentWindow();
        doc_->set_area(std::max(panel_->framed() ? panel_->height - 2 : panel_->height, 1),
                       std::max(panel_->framed() ? panel_->width - 2 : panel_->width, 1));
        key_reader().install_mouse_zones({});
        return draw();
    }
    forgetWindow(answers_);
    forgetWindow(bottom_);
    forgetWindow(text_);
    forgetWindow(top_);
    Screen& s = screen();
    const int columns = s.columns(), rows = s.rows();
    const std::uint8_t bar = colour(ColorRole::Pulldown), back = colour(ColorRole::Background),
                       body = colour(ColorRole::Info);
    openWindow(top_, 1, 1, columns, 1, back, back, ClearOnOpen | ScreenPart);
    // In file-find mode the answer bar takes the text area's last row.
    const int text_rows = std::max(rows - 2 - (find_ ? 1 : 0), 1);
    openWindow(text_, 1, 2, columns, text_rows, body, body, ClearOnOpen | ScreenPart);
    if (find_) {
        openWindow(answers_, 1, 2 + text_rows, columns, 1, bar, bar, ClearOnOpen | ScreenPart);
        selectWindow(answers_.get());
        printHotText(1, 1, kAnswerBar, columns, 1);
    }
    openWindow(bottom_, 1, rows, columns, 1, bar, bar, ClearOnOpen | ScreenPart);
    doc_->set_area(text_rows, columns);
    if (find_ && !placed_) {
        doc_->show_offset(last_match_);
        delta_after_search_ = doc_->delta();
        placed_ = true;
    }
    if (!commander_) runMenuBar(viewerMenuBar(), true);
    key_reader().install_mouse_zones(viewer_zones(columns, !commander_, find_));
    draw();
}

void ViewerScreen::end() {
    editor::FreeKeywords();
    if (commander_ && !panel_) set_commander_clock_visible(true);
    key_reader().clear_mouse_zones();
    if (panel_) {
        selectWindow(caller_window_);
        return;
    }
    destroyWindow(answers_);
    destroyWindow(bottom_);
    destroyWindow(text_);
    destroyWindow(top_);
}

void ViewerScreen::draw() {
    Screen& s = screen();
    s.begin_hold(1);
    if (!panel_) draw_status();
    draw_rows();
    s.end_hold(1);
    s.cursor_shape(CursorShape::Hidden);
    s.flush_screen();
}

// "%-30s Delta %6lu Size %6lu  [%c] [%c]": the name, the top's offset, the size, the
// filter ("*" print, "A" ASCII) and "W" while wrapping.
void ViewerScreen::draw_status() {
    const ViewSettings& v = view_settings();
    const char filter = v.filter == Filter::Print ? '*' : v.filter == Filter::Ascii ? 'A' : ' ';
    char line[600];
    std::snprintf(line, sizeof line, "%-30s Delta %6llu Size %6llu  [%c] [%c]", path_.c_str(),
                  static_cast<unsigned long long>(doc_->delta()),
                  static_cast<unsigned long long>(doc_->size()), filter, v.wrap ? 'W' : ' ');
    Window* status = commander_ ? top_.get() : bottom_.get();
    selectWindow(status);
    const int width = status->width;
    if (commander_) {
        writeField(line, 1, 1, width - 1, FieldPad);
        selectWindow(bottom_.get());
        printHotText(1, 1, kCommanderKeyBar, bottom_->width, 1);
        return;
    }
    // The last four columns are the scroll targets: up, down, top, end.
    writeField(line, 1, 1, std::max(width - 5, 0), FieldPad);
    writeField("\x1e\x1f\xdf\xdc", width - 3, 1, 3, 0);
    // The top row: the menu bar, then "(" date time attributes ")".
    selectWindow(top_.get());
    const std::uint16_t d = info_.dos_date, t = info_.dos_time;
    char when[64];
    std::snprintf(when, sizeof when, "(%2.2d.%02d.%4d %2.2d:%02d %s)", d & 0x1F, (d >> 5) & 0x0F,
                  1980 + (d >> 9), t >> 11, (t >> 5) & 0x3F, attribute_letters(info_.attr).c_str());
    writeField("\xfe", 1, 1, 0, 0);
    if (width > 44) writeField(when, 22, 1, 22, 0);
}

void ViewerScreen::draw_rows() {
    Window* w = panel_ ? panel_ : text_.get();
    selectWindow(w);
    const editor::TextMatcher hits(matched_ ? search_text() : std::string(), view_settings().ignore_case);
    draw_view_rows(w, doc_->rows(), doc_->hex(), hits);
}

void ViewerScreen::report_read_error() {
    if (doc_->last_read_error() != 0) showMessage("Read error");
}

// Ctrl+S / Ctrl+I ask for the text; Ctrl+F, n, N and Space search again from after the
// last match (from the top line when the user moved since).
void ViewerScreen::search(bool again) {
    if (!again || !matched_) {
        if (!define_text_search()) return;
    }
    const std::string& text = search_text();
    if (text.empty()) return;
    const std::uint64_t from =
        again && matched_ && doc_->delta() == delta_after_search_ ? last_match_ + 1 : doc_->delta();
    const auto start = std::chrono::steady_clock::now();
    WindowSlot progress;
    const std::uint64_t size = std::max<std::uint64_t>(doc_->size(), 1);
    const SearchResult r = doc_->search(text, view_settings().ignore_case, from, [&](std::uint64_t done) {
        if (std::chrono::steady_clock::now() - start < kSearchProgressAfter) return false;
        const int percent = static_cast<int>(std::min<std::uint64_t>((from + done) * 100 / size, 100));
        if (!progress) openInfoBoxf(progress, " Searching '%s' %3d %% ", text.c_str(), percent);
        else {
            selectWindow(progress.get());
            windowPrintf(2, 1, "Searching '%s' %3d %%", text.c_str(), percent);
            screen().flush_screen();
        }
        return key_reader().break_requested();
    });
    if (progress) closeInfoBox(progress);
    switch (r.outcome) {
        case SearchOutcome::Found:
            matched_ = true;
            last_match_ = r.offset;
            doc_->show_offset(r.offset);
            delta_after_search_ = doc_->delta();
            break;
        case SearchOutcome::NotFound: showMessagef("String '%s' not found ! ", text.c_str()); break;
        case SearchOutcome::ReadError: showMessage("Read error"); break;
        case SearchOutcome::Cancelled: break;
    }
}

void ViewerScreen::dispatch(KeyCode key) {
    if (leaving()) return;
    // The COMMANDER function keys; F3, F6 and F8 stay untranslated and beep.
    if (commander_) {
        if (key == keys::F(2)) key = KeyCode('w');
        else if (key == keys::F(4)) key = KeyCode('h');
        else if (key == keys::F(5)) key = KeyCode('*');
        else if (key == keys::F(7)) key = keys::Ctrl('s');
        else if (key == keys::F(10)) key = keys::Esc;
        else if (key == keys::F(9)) key = panel_ ? KeyCode() : runMenuBar(viewerMenuBar(), false, keys::Alt('f'));
    } else if (!panel_) {
        key = runMenuBar(viewerMenuBar(), false, key);
    }
    if (panel_ && (key == keys::Tab || key == KeyCode('z') || key == KeyCode('Z')))
        return leave(key == keys::Tab ? 0 : static_cast<int>(key.value()));
    if (key.none()) return draw();
    ViewSettings& v = view_settings();
    if (key == keys::Down) doc_->line_down();
    else if (key == keys::Up) doc_->line_up();
    else if (key == keys::PgDn) doc_->page_down();
    else if (key == keys::PgUp) doc_->page_up();
    else if (key == keys::Home) {
        doc_->set_horizontal_offset(0);
        doc_->home();
    } else if (key == keys::End) doc_->end();
    else if (key == keys::Right) doc_->set_horizontal_offset(doc_->horizontal_offset() + 1);
    else if (key == keys::Left) doc_->set_horizontal_offset(doc_->horizontal_offset() - 1);
    else if (key == keys::Tab) doc_->set_horizontal_offset(doc_->horizontal_offset() + 8);
    else if (key == keys::ShiftTab) doc_->set_horizontal_offset(doc_->horizontal_offset() - 8);
    else if (key == KeyCode('h') || key == KeyCode('H')) doc_->set_hex(!doc_->hex());
    else if (key == KeyCode('*')) v.filter = v.filter != Filter::None ? Filter::None : Filter::Print;
    else if (key == KeyCode('a') || key == KeyCode('A'))
        v.filter = v.filter != Filter::None ? Filter::None : Filter::Ascii;
    else if (key == KeyCode('w') || key == KeyCode('W')) {
        v.wrap = !v.wrap;
        if (panel_) doc_->set_area(std::max(panel_->framed() ? panel_->height - 2 : panel_->height, 1),
                                   std::max(panel_->framed() ? panel_->width - 2 : panel_->width, 1));
        else doc_->set_area(text_ ? text_->height : 1, text_ ? text_->width : 80);
    } else if (key == keys::Ctrl('s') || key == keys::Ctrl('i')) {
        v.ignore_case = key == keys::Ctrl('i');
        search(false);
    } else if (key == keys::Ctrl('f') || key == KeyCode('n') || key == KeyCode('N') || key == keys::Space) {
        search(true);
    } else if (key == KeyCode('e') || key == KeyCode('E')) {
        return leave(static_cast<int>(key.value()));
    } else if (key == keys::Esc || key == keys::CtrlF(2)) {
        return leave(kViewEsc);
    } else if (key == keys::Enter) {
        return leave(kViewEnter);
    } else if (key == kCtrlHome || key == kCtrlEnd || key == kCtrlPgUp ||
               key == kCtrlPgDn || key == keys::ShiftState || key == keys::WakeUp) {
        // Nothing.
    } else if (key == KeyCode('f') || key == KeyCode('F') || key == KeyCode('s') ||
               key == KeyCode('S') || key == KeyCode('i') || key == KeyCode('I')) {
        // The answers of file-find mode; nothing otherwise.
        if (find_) return leave(static_cast<int>(key.value()));
    } else if (!(key == KeyCode('z') || key == KeyCode('Z'))) {
        screen().beep();
    }
    report_read_error();
    draw();
}

}  // namespace

std::string& search_text() { return editor::shared_search_text(); }

// " Define Textsearch ": the text (160 characters) and whether case matters.
bool define_text_search() {
    std::string text = search_text();
    bool sensitive = !view_settings().ignore_case;
    Form form;
    form.x = 15;
    form.y = 10;
    form.innerWidth = 50;
    form.title = " Define Textsearch ";
    FormItem field;
    field.label = "Search :";
    field.type = FormItemType::Text;
    field.text = &text;
    field.maxLength = 161;
    FormItem cs;
    cs.label = " Case sensitive ? ";
    cs.type = FormItemType::Switch;
    cs.yes = &sensitive;
    form.items = {field, cs};
    if (runForm(form) != keys::Enter) return false;
    search_text() = text;
    view_settings().ignore_case = !sensitive;
    return true;
}

void reset_viewer_state() {
    search_text().clear();
    view_settings() = ViewSettings();
}

void draw_quick_view(Window* w, const std::string& path) {
    if (!w) return;
    Window* before = currentWindow();
    selectWindow(w);
    const int rows = w->framed() ? w->height - 2 : w->height;
    const int width = w->framed() ? w->width - 2 : w->width;
    std::vector<ViewRow> shown;
    bool hex = false;
    int error = 0;
    if (!path.empty() && rows > 0 && width > 0) {
        if (std::unique_ptr<ViewDocument> doc = ViewDocument::open(path, error)) {
            doc->set_area(rows, width);
            shown = doc->rows();
            hex = doc->hex();
        }
    }
    editor::LoadKeywords(path);
    draw_view_rows(w, shown, hex, editor::TextMatcher());
    editor::FreeKeywords();
    selectWindow(before);
}

int view_file_find(const std::string& path, const std::string& text, bool show, bool commander) {
    int error = 0;
    std::unique_ptr<ViewDocument> doc = ViewDocument::open(path, error);
    if (!doc) {
        showMessagef("File open error %s \n", path.c_str());
        return kViewOpenError;
    }
    const SearchResult r = doc->search(text, view_settings().ignore_case, 0,
                                       [](std::uint64_t) { return key_reader().break_requested(); });
    if (r.outcome == SearchOutcome::Cancelled) return kViewEsc;
    if (r.outcome == SearchOutcome::ReadError) showMessage("Read error");
    if (r.outcome != SearchOutcome::Found) return 0;
    if (!show) return kViewFound;
    search_text() = text;
    ViewerScreen viewer(path, std::move(doc), commander);
    viewer.find_mode(r.offset);
    return viewer.run();
}

int find_and_show(const std::string& path, const std::string& text, bool show, bool commander,
                  const std::function<void(const std::string&)>& edit) {
    const int r = view_file_find(path, text, show, commander);
    if (r == 27 || r == kViewEsc) return kFindAbort;
    if (r == kViewFound) return kFindFound;
    if (r == 'E' || r == 'e') {
        if (edit) edit(path);
        return kFindEdited;
    }
    if (r == 'F' || r == 'f') return kFindFound;
    if (r == 'S' || r == 's') return kFindSearchOnly;
    return kFindNone;
}

int view_in_window(Window* w, const std::string& path, bool commander) {
    if (!w) return 0;
    int error = 0;
    std::unique_ptr<ViewDocument> doc = ViewDocument::open(path, error);
    if (!doc) {
        showMessagef("File open error %s \n", path.c_str());
        return kViewOpenError;
    }
    ViewerScreen viewer(path, std::move(doc), commander);
    viewer.panel_mode(w);
    return viewer.run();
}

int view_file(const std::string& path, bool hex, bool commander) {
    int error = 0;
    std::unique_ptr<ViewDocument> doc = ViewDocument::open(path, error);
    if (!doc) {
        showMessagef("File open error %s \n", path.c_str());
        return kViewOpenError;
    }
    if (hex) doc->set_hex(true);
    ViewerScreen viewer(path, std::move(doc), commander);
    return viewer.run();
}

}  // namespace vx::viewer
