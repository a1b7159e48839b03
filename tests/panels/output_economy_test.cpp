// Output economy: moving the file cursor writes only the cells that changed, each run
// with one cursor move and one colour change, never a full repaint. Measured through
// the real terminal renderer at 80 x 25 and 200 x 60, in the short and full forms, with
// ASCII and CJK names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "panels/cursor_move.h"
#include "panels/panel_view.h"
#include "text/utf8.h"

namespace vx {
namespace {

struct Case {
    int columns, rows;
    std::uint32_t form;
    bool cjk;
};

std::vector<EntryNode> entries(int n, bool cjk) {
    std::vector<EntryNode> list;
    EntryNode up;
    up.entry.name = "..";
    up.entry.attributes = kEntryDirectory;
    list.push_back(up);
    for (int i = 0; i < n; ++i) {
        EntryNode e;
        e.entry.name = (cjk ? std::string("\u6587\u4EF6") : std::string("file")) + std::to_string(1000 + i) + ".txt";
        e.entry.attributes = kEntryArchive;
        e.entry.size = static_cast<std::uint64_t>(i) * 977;
        e.entry.date = (41u << 9) | (6u << 5) | 7u;
        list.push_back(e);
    }
    return list;
}

// Cells that differ between two images, and the runs they form within rows.
struct Diff {
    std::size_t utf8_bytes = 0;
    int runs = 0;
};

Diff diff(const ScreenImage& a, const ScreenImage& b) {
    Diff d;
    for (int y = 0; y < a.rows(); ++y) {
        bool in_run = false;
        for (int x = 0; x < a.columns(); ++x) {
            const bool changed = !(a.at(x, y) == b.at(x, y));
            if (changed) {
                const ScreenCell& c = b.at(x, y);
                if (c.wide != 2) d.utf8_bytes += text::encode(c.ch).size();
                if (!in_run) ++d.runs;
            }
            in_run = changed;
        }
    }
    return d;
}

TEST(OutputEconomy, CursorMovesWriteOnlyTheChangedRuns) {
    const Case cases[] = {
        {80, 25, kDisplayShort, false}, {80, 25, kDisplayFull, false}, {80, 25, kDisplayShort, true},
        {200, 60, kDisplayShort, false}, {200, 60, kDisplayFull, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " form " +
                     std::to_string(c.form) + (c.cjk ? " cjk" : " ascii"));
        test::UiScreen ui(c.columns, c.rows);
        WindowSlot slot;
        const int width = c.columns / 2, height = c.rows - 3;
        ASSERT_EQ(openWindow(slot, 1, 1, width, height, colour(ColorRole::Main), colour(ColorRole::MainFrame),
                             FrameDouble | ClearOnOpen),
                  0);
        Panel panel;
        panel.window = slot.get();
        panel.width = width;
        panel.height = height;
        panel.rows = height - 2;
        panel.layout = kLayoutTwoLists;
        panel.display_flags = c.form;
        panel.path = "/home/u";
        panel.entries = entries(300, c.cjk);
        ViewOptions options;
        options.wide_screen = c.columns > 80;
        panel.column_width = column_width(panel, width, options);
        recount(panel);
        draw_panel(panel, nullptr, options);

        // One entry down.
        ScreenImage before = ui.console.shown();
        std::size_t bytes = ui.console.bytes_written();
        move_cursor(panel, CursorMove::Down);
        draw_panel(panel, nullptr, options);
        Diff d = diff(before, ui.console.shown());
        std::size_t written = ui.console.bytes_written() - bytes;
        EXPECT_GT(d.runs, 0);
        EXPECT_LE(written, d.utf8_bytes + 20u * static_cast<std::size_t>(d.runs) + 12u)
            << d.runs << " runs, " << d.utf8_bytes << " changed bytes";

        // A page down in the short form rewrites only the list area, never the frame.
        if (c.form == kDisplayShort) {
            before = ui.console.shown();
            bytes = ui.console.bytes_written();
            move_cursor(panel, CursorMove::ColumnForward);
            for (int i = 0; i < 3; ++i) move_cursor(panel, CursorMove::ColumnForward);
            draw_panel(panel, nullptr, options);
            d = diff(before, ui.console.shown());
            written = ui.console.bytes_written() - bytes;
            EXPECT_LE(written, d.utf8_bytes + 20u * static_cast<std::size_t>(d.runs) + 12u);
            for (int y = 0; y < c.rows; ++y) {
                EXPECT_EQ(ui.console.cell(0, y).ch, before.at(0, y).ch) << "left frame row " << y;
            }
        }
        destroyWindow(slot);
    }
}

}  // namespace
}  // namespace vx
