// Panel drawing on a headless screen: the three entry forms with their colours and
// marks, the counter blocks, byte-count formatting, the State window and the list
// export written to a temporary directory.
#include "panels/panel_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "panels/file_list_export.h"
#include "panels/state_window.h"
#include "platform/drives.h"
#include "test_support.h"
#include "text/width.h"

namespace vx {
namespace {

// The date is packed in the DOS layout: years since 1980 from bit 9, month in bits 5 to 8, day in
// bits 0 to 4. The views show it as "04.03.01" with the 24-hour clock and "03-04-01" with the US
// one.
constexpr std::uint32_t kDate2001 = (21u << 9) | (3u << 5) | 4u;  // 2001-03-04
// The hour goes from bit 11 and the minute into bits 5 to 10, with the seconds left zero. For
// example, dos_time(12, 30) = 12 << 11 | 30 << 5 = 24576 + 960 = 25536.
constexpr std::uint32_t dos_time(int hour, int minute) {
    return static_cast<std::uint32_t>(hour << 11 | minute << 5);
}

// Every entry gets the same date and 12:30 time, so rows differ only in name, attributes, size and
// marks. The defaults are an archive file of 10 bytes with no marks.
EntryNode make(const std::string& name, std::uint8_t attributes = kEntryArchive,
               std::uint64_t size = 10, std::uint32_t marks = 0) {
    EntryNode n;
    n.entry.name = name;
    n.entry.attributes = attributes;
    n.entry.size = size;
    n.entry.date = kDate2001;
    n.entry.time = dos_time(12, 30);
    n.marks = marks;
    return n;
}

// Nine entries: directories, a wide name that is cut, an invalid byte, an executable,
// a selected file, a hidden file and two compare marks.
std::vector<EntryNode> fixture_entries() {
    // Tests pick entries by index, so the order is fixed: 1 is "src", 3 is naïve.txt, 5 is run.sh
    // and 6 is sel.txt. The sizes add up to 12345768 (12345678 + 0 + 0 + 10 + 10 + 10 + 20 + 10 +
    // 30), the total that the counters and the State window show.
    std::vector<EntryNode> list{
        make("..", kEntryDirectory, 0),
        make("src", kEntryDirectory, 0),
        make("a\u65E5\u672C\u8A9E\u30D5\u30A1\u30A4\u30EB"),  // 1 + 7 wide characters
        make("na\u00EFve.txt", kEntryArchive, 12345678, kMarkNewer),
        make("bad\x80.c"),
        make("run.sh"),
        make("sel.txt", kEntryArchive, 20, kMarkSelected),
        make(".hidden", kEntryArchive | kEntryHidden),
        make("old.c", kEntryArchive, 30, kMarkOlder),
    };
    // Index 5 is run.sh. Its executable flag is what gives it the Executable colour in the short
    // form.
    list[5].entry.executable = true;
    return list;
}

// Members are built in declaration order and destroyed in reverse. The headless screen therefore
// exists before the window slot opens and outlives it.
class PanelViewTest : public ::testing::Test {
protected:
    test::UiScreen ui;
    WindowSlot slot;
    Panel panel;
    ViewOptions options;

    // A panel window at the screen's top left, so window and screen columns agree.
    void open(int width, int height, std::uint32_t form, std::uint32_t layout) {
        ASSERT_EQ(openWindow(slot, 1, 1, width, height, colour(ColorRole::Main),
                             colour(ColorRole::MainFrame), FrameDouble | ClearOnOpen),
                  0);
        panel.window = slot.get();
        panel.width = width;
        // Two of the window's rows are taken by the top and bottom frame.
        panel.rows = height - 2;
        panel.layout = layout;
        panel.display_flags = form;
        panel.path = "/home/u/docs";
        panel.entries = fixture_entries();
        // The column width is taken before recount, from the width and form set just above. Tests
        // that change form or entries afterwards keep this width.
        panel.column_width = column_width(panel, width, options);
        recount(panel);
    }
    std::uint8_t main() const { return colour(ColorRole::Main); }

    // Most cases here show the 24-hour clock; a fresh setup has the 12-hour one.
    PanelViewTest() { setup().clockFlags = 1; }
};

TEST_F(PanelViewTest, ShortFormFillsThreeColumnsInTwoListLayout) {
    // With 40 columns the column width is (40 - 1) / 3 = 13, so the three columns start at window
    // columns 1, 14 and 27. The entries run top to bottom, three to a column.
    open(40, 5, kDisplayShort, kLayoutTwoLists);  // three rows a column
    ASSERT_EQ(panel.column_width, 13);
    // The cursor is on "src", entry 1, which sits in row 2 of the first column.
    panel.cursor_index = 1;
    panel.cursor_row = 2;
    panel.cursor_x = 1;
    draw_panel(panel, nullptr, options);

    struct Cell {
        int x, y;
        std::string text;
        std::uint8_t attr;
    };
    const std::vector<Cell> cells{
        {1, 1, "..          ", colour(ColorRole::Directories)},
        {1, 2, "src         +", colour(ColorRole::SelectDirectory)},  // the cursor bar
        // 1 + 5 wide characters fill 11 cells; the sixth would straddle the edge.
        {1, 3, "a\u65E5\u672C\u8A9E\u30D5\u30A1  ", main()},
        {14, 1, "na\u00EFve.txt   \u00BB", main()},
        {14, 2, "bad\u00C7.c      ", main()},  // byte 0x80 shows as its glyph
        {14, 3, "run.sh       ", colour(ColorRole::Executable)},
        {27, 1, "sel.txt     ", colour(ColorRole::SelectFiles)},
        {27, 2, ".hidden     ", static_cast<std::uint8_t>(main() ^ 0x08)},
        // The last column keeps off the frame and shows no marker.
        {27, 3, "old.c       \u2551", main()},
    };
    for (const Cell& c : cells) {
        // The width read back is the display width of the expected text, so each wide character
        // counts two cells.
        EXPECT_EQ(ui.text(c.x, c.y, text::display_width(c.text)), c.text) << c.x << "," << c.y;
        EXPECT_EQ(ui.attr(c.x, c.y), c.attr) << c.x << "," << c.y;
    }
}

TEST_F(PanelViewTest, CursorBarColourAndMarkFollowTheEntry) {
    open(40, 12, kDisplayShort, kLayoutTwoLists);
    struct Case {
        std::size_t index;
        ColorRole role;
        const char* mark;
    };
    const Case cases[] = {
        {1, ColorRole::SelectDirectory, "+"},
        {6, ColorRole::Question, "\u25C4"},
        {3, ColorRole::FileCursor, "\u25C4"},
    };
    for (const Case& c : cases) {
        // The entry is drawn at column 14 with width 13, so its last cell, where the mark goes, is
        // column 14 + 13 - 1 = 26.
        draw_entry(panel, panel.entries[c.index], 14, 4, 13, main(), true, options);
        EXPECT_EQ(ui.attr(14, 4), colour(c.role)) << c.index;
        EXPECT_EQ(ui.text(26, 4, 1), c.mark) << c.index;
    }
    // With ASCII frames the same cursor mark at column 26 becomes "#".
    setAsciiFrames(true);
    draw_entry(panel, panel.entries[3], 14, 4, 13, main(), true, options);
    EXPECT_EQ(ui.text(26, 4, 1), "#");
}

TEST_F(PanelViewTest, FullFormShowsSizeDateAttributesAndMarker) {
    open(80, 10, kDisplayFull, kLayoutSingle);
    panel.entries = {
        make("src", kEntryDirectory, 0),
        make("big.iso", kEntryArchive, 12345678, kMarkNewer),
        make("nines", kEntryArchive | kEntryReadOnly, 9999999),
        make("five.img", kEntryArchive, 5ull << 30),
        make("sized", kEntryDirectory, 4096000, kMarkSizeComputed),
    };
    // Giving "nines" 13:05 lets the later US-clock check tell 01:05p apart from 13:05.
    panel.entries[2].entry.time = dos_time(13, 5);
    // The second argument is the first entry index drawn: with 0, row 1 holds "src", and with 1
    // (further down), row 1 holds big.iso.
    draw_list(panel, 0, 1, 1, panel.column_width, 80, 10, nullptr, options);
    const char* const rows[] = {
        "   <DIR> 04.03.01 12:30 ....     ",  // the directory bit has no letter
        " 12.3 MB 04.03.01 12:30 ...A  NEW", "  9.9 MB 04.03.01 13:05 ..RA     ",
        "  5.3 GB 04.03.01 12:30 ...A     ",
        "  4.0 MB 04.03.01 12:30 ....     ",  // a computed directory size
    };
    // The information starts at column 27 and is 33 cells wide. The sizes are cut, not rounded:
    // 9999999 shows as 9.9 MB and 5 << 30 = 5368709120 as 5.3 GB.
    for (int y = 1; y <= 5; ++y) EXPECT_EQ(ui.text(27, y, 33), rows[y - 1]) << y;
    EXPECT_EQ(ui.text(1, 2, 26), "big.iso                   ");

    // The US clock: 12:30 is still morning, 13:05 is 01:05p.
    setup().clockFlags = 0;
    // Starting at index 1 leaves four entries for rows 1 to 4, so row 5 is below the list.
    draw_list(panel, 1, 1, 1, panel.column_width, 80, 10, nullptr, options);
    EXPECT_EQ(ui.text(27, 1, 24), " 12.3 MB 03-04-01 12:30a");
    EXPECT_EQ(ui.text(27, 2, 24), "  9.9 MB 03-04-01 01:05p");
    // Below the list every row is blank up to the cursor mark column.
    EXPECT_EQ(ui.text(1, 5, 78), std::string(78, ' '));
}

// A file written on 4 July 2001 as the setting's clock shows it; only bit 0 counts.
TEST_F(PanelViewTest, FullFormDateFollowsTheClockSetting) {
    struct Case {
        int clock_flags;
        int hour, minute;
        const char* shown;
    };
    // Flag values 6 and 7 differ from 0 and 1 only above bit 0, and they give the same rows. In
    // 12-hour form, 00:07 shows as 00:07a, not 12:07.
    const Case cases[] = {
        {0, 13, 5, " 07-04-01 01:05p"},  {0, 0, 7, " 07-04-01 00:07a"},
        {0, 12, 30, " 07-04-01 12:30a"}, {0, 23, 59, " 07-04-01 11:59p"},
        {6, 13, 5, " 07-04-01 01:05p"},  {1, 13, 5, " 04.07.01 13:05 "},
        {7, 0, 7, " 04.07.01 00:07 "},
    };
    open(80, 10, kDisplayFull, kLayoutSingle);
    EntryNode node = make("notes.txt");
    node.entry.date = (21u << 9) | (7u << 5) | 4u;
    for (const Case& c : cases) {
        setup().clockFlags = static_cast<std::int16_t>(c.clock_flags);
        node.entry.time = dos_time(c.hour, c.minute);
        draw_entry(panel, node, 1, 1, panel.column_width, main(), false, options);
        // The size field takes columns 27 to 34, so the date starts at column 35.
        EXPECT_EQ(ui.text(35, 1, 16), c.shown) << c.clock_flags << " " << c.hour;
    }
}

TEST_F(PanelViewTest, FullFormInTwoListLayoutStartsTheInformationAtColumn15) {
    open(40, 6, kDisplayFull, kLayoutTwoLists);
    // In the two-list layout the name field is 14 cells, so the information moves from column 27
    // to column 15.
    draw_entry(panel, panel.entries[3], 1, 1, panel.column_width, main(), false, options);
    EXPECT_EQ(ui.text(1, 1, 14), "na\u00EFve.txt     ");
    EXPECT_EQ(ui.text(15, 1, 23), " 12.3 MB 04.03.01 12:30");
}

TEST_F(PanelViewTest, LongFormPutsTheInformationAgainstTheRightEdge) {
    open(40, 6, kDisplayLong, kLayoutTwoLists);
    panel.cursor_index = 1;
    // Drawing from index 0 puts entry n on row n + 1. That is why naïve.txt, entry 3, is checked
    // on row 4.
    draw_list(panel, 0, 1, 1, panel.column_width, 40, 6, nullptr, options);
    draw_entry(panel, panel.entries[1], 1, 2, panel.column_width, main(), true, options);
    // The information ends two cells before the frame; the cell between is the mark's.
    EXPECT_EQ(ui.text(0, 1, 40),
              "\u2551.." + std::string(24, ' ') + " <D> ....  " + " " + "\u2551");
    // The "+" for the cursor directory lands at column 38, the cell between the information and
    // the frame at column 39.
    EXPECT_EQ(ui.text(27, 2, 12), " <D> ....  +");
    EXPECT_EQ(ui.text(30, 4, 10), "  ...A \u00BB \u2551");  // naïve.txt, marker NEW

    // A find list in the Long form shows each entry's full path.
    panel.source = entry_list_source();
    // With the entry-list source, the name is shown as the panel path joined with the entry name.
    draw_entry(panel, panel.entries[5], 1, 1, panel.column_width, main(), false, options);
    EXPECT_EQ(ui.text(1, 1, 20), "/home/u/docs/run.sh ");
}

TEST_F(PanelViewTest, EmptyListShowsBlankColumnsAndZeroCounters) {
    open(40, 6, kDisplayShort, kLayoutTwoLists);
    // The rows are first filled with "x" so that the following draw must blank them, not just
    // leave them untouched.
    for (int y = 1; y <= 4; ++y) writeField("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1, y, 37, 0);
    // A single placeholder entry stands for an empty list. Its counters show 0.
    panel.entries = {EntryNode{}};
    panel.entries[0].marks = kMarkPlaceholder;
    recount(panel);
    draw_panel(panel, nullptr, options);
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(ui.text(1, y, 38), std::string(38, ' ')) << y;
    draw_counters(slot.get(), &panel.entries[0], panel, options);
    EXPECT_EQ(ui.text(9, 2, 10), "         0");
}

TEST_F(PanelViewTest, CommandWindowShowsTheCursorPathUnlessWakeUpRedraws) {
    open(40, 6, kDisplayShort, kLayoutTwoLists);
    WindowSlot command;
    ASSERT_EQ(openWindow(command, 1, 20, 80, 1, main(), main(), 0), 0);
    panel.cursor_index = 5;
    options.wake_up_redraw = true;
    // Column width 13 and cursor_index 5 (run.sh) are given directly. Only wake_up_redraw changes
    // between the two calls.
    draw_list(panel, 0, 1, 1, 13, 40, 6, command.get(), options);
    // The command window opened at row 20 is read back at screen row 19.
    EXPECT_EQ(ui.text(0, 19, 20), std::string(20, ' '));
    options.wake_up_redraw = false;
    draw_list(panel, 0, 1, 1, 13, 40, 6, command.get(), options);
    EXPECT_EQ(ui.text(0, 19, 20), "/home/u/docs/run.sh ");
}

TEST(PanelViewCounters, EachLayoutHasItsBlock) {
    struct Case {
        std::uint32_t layout;
        int key_layout;
        int height;
        CounterBlock block;
        // Cells that must read as given (window column, row, text).
        std::vector<std::tuple<int, int, std::string>> cells;
    };
    // Each case lists the block that counter_block must choose and a few cells of its drawing. The
    // numbers are 9 entries in total, 1 selected (sel.txt, 20 bytes), the cursor file's
    // 12.345.678, 4.096.000 from drive_info, and "[2]" from loop_depth.
    const std::vector<Case> cases{
        {kLayoutSingle,
         kKeyLayoutVormix,
         21,
         CounterBlock::InfoColumn,
         {{1, 1, "TOTAL  FILES"},
          {1, 2, "           9"},
          {0, 3, "\u251C\u2500\u2500"},
          {1, 4, " TOTAL  SIZE"},
          {1, 5, "  12.345.768"},
          {1, 8, "           1"},
          {1, 11, "          20"},
          {1, 14, "  12.345.678"},
          {1, 17, "   4.096.000"},
          {1, 18, "DATA       "},
          {1, 19, "[2]         "}}},
        // Fewer than 19 rows: the compact column, without separators.
        {kLayoutSingle,
         kKeyLayoutVormix,
         20,
         CounterBlock::InfoColumn,
         {{0, 3, "\u2502 TOTAL  SIZE"},
          {1, 4, "  12.345.768"},
          {1, 12, "   4.096.000"},
          {1, 14, "DATA       "},
          {1, 15, "[2]         "}}},
        {kLayoutBesideTree,
         kKeyLayoutVormix,
         12,
         CounterBlock::Bottom,
         {{1, 8, " FILES   :   "},
          {14, 8, "        9\u2502 T-SIZE  :  12.345.768"},
          {14, 9, "        1"},
          {34, 10, "   4.096.000"},
          {1, 11, "[2]"},
          {25, 11, "LABEL : DATA       "}}},
        {kLayoutTwoLists,
         kKeyLayoutVormix,
         12,
         CounterBlock::Commander,
         {{1, 8, "TOTAL :          9"},
          {20, 8, "TSIZE : 12.345.768"},
          {1, 10, "F-SIZE: 12.345.678"},
          {20, 10, "FREE  :  4.096.000"},
          {1, 11, "[2]"},
          {20, 11, "DATA       "}}},
        {kLayoutSingle,
         kKeyLayoutCommander,
         12,
         CounterBlock::Commander,
         {{1, 9, "SELECT:          1"}}},
        {kLayoutTwoLists, kKeyLayoutArbor, 21, CounterBlock::InfoColumn, {{1, 2, "           9"}}},
    };
    for (const Case& c : cases) {
        test::UiScreen ui;
        WindowSlot slot;
        const std::uint8_t main = colour(ColorRole::Main);
        ASSERT_EQ(openWindow(slot, 1, 1, 50, c.height, main, main, FrameSingle | ClearOnOpen), 0);
        Panel panel;
        panel.layout = c.layout;
        panel.entries = fixture_entries();
        panel.volume_label = "DATA";
        panel.drive_info = {0, 1000, 1, 4096, 0, 0, "DATA"};
        recount(panel);
        ViewOptions options;
        options.key_layout = c.key_layout;
        options.loop_depth = 2;
        // The block is checked before drawing so that a wrong choice fails on its own line, not as
        // a list of wrong cells.
        ASSERT_EQ(counter_block(panel, options), c.block) << c.layout << "/" << c.key_layout;
        draw_counter_labels(slot.get(), panel, options);
        // The entry passed here is the cursor file whose size fills the F-SIZE and similar fields.
        draw_counters(slot.get(), &panel.entries[3], panel, options);  // naïve.txt
        for (const auto& [x, y, text] : c.cells) {
            EXPECT_EQ(ui.text(x, y, text::display_width(text)), text)
                << c.layout << "/" << c.key_layout << " at " << x << "," << y;
        }
    }
}

TEST(PanelViewColumns, WidthPerFormLayoutAndScreen) {
    struct Case {
        std::uint32_t form, layout;
        bool find, wide;
        int key_layout;
        int width;
    };
    const Case cases[] = {
        {kDisplayShort, kLayoutTwoLists, false, false, kKeyLayoutVormix, 13},  // (40 - 1) / 3
        {kDisplayShort, kLayoutTwoLists, true, false, kKeyLayoutVormix, 15},
        {kDisplayShort, kLayoutBesideTree, false, false, kKeyLayoutVormix, 16},
        {kDisplayShort, kLayoutBesideTree, false, true, kKeyLayoutVormix, 19},
        {kDisplayShort, kLayoutArbor, true, false, kKeyLayoutVormix, 15},
        {kDisplayShort, kLayoutSingle, false, false, kKeyLayoutCommander, 13},
        {kDisplayShort, kLayoutSingle, false, true, kKeyLayoutVormix, 18},
        {kDisplayFull, kLayoutSingle, false, false, kKeyLayoutVormix, 37},
        {kDisplayLong, kLayoutTwoLists, false, true, kKeyLayoutVormix, 35},
    };
    for (const Case& c : cases) {
        Panel panel;
        panel.display_flags = c.form;
        if (c.find) panel.source = entry_list_source();
        panel.layout = c.layout;
        ViewOptions options;
        options.wide_screen = c.wide;
        options.key_layout = c.key_layout;
        // Each panel is 40 columns wide. Only form, layout, find source, screen width and key
        // layout vary.
        EXPECT_EQ(column_width(panel, 40, options), c.width) << c.form << "/" << c.layout;
    }
}

TEST(PanelViewFormat, CountsAndSizes) {
    struct Case {
        std::uint64_t value;
        int width;
        const char* count;
        const char* size;
    };
    const Case cases[] = {
        {0, 7, "0", "0"},
        {999, 2, "999", "999"},
        {1000, 4, "1.000", "1.000"},
        {12345, 5, "12.3 kB", "12.3 kB"},
        {1234567, 9, "1.234.567", "1.234.567"},
        {1010000, 7, "1.0 MB", "1.010.0 kB"},  // MB from 1,000,000 resp. 1,024,000
        {9999999, 7, "9.9 MB", "9.9 MB"},
        {12345678, 7, "12.3 MB", "12.3 MB"},
        {123456789, 7, "123.4 MB", "123.4 MB"},
        {1234567890, 8, "1.2 GB", "1.2 GB"},
        {5ull << 30, 8, "5.3 GB", "5.3 GB"},  // 5 GiB
        {5ull << 30, 13, "5.368.709.120", "5.368.709.120"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_count(c.value, c.width), c.count) << c.value << " in " << c.width;
        EXPECT_EQ(format_size(static_cast<double>(c.value), c.width), c.size)
            << c.value << " in " << c.width;
    }
}

class StateWindowTest : public PanelViewTest {
protected:
    WindowSlot other_slot;
    Panel other;

    void SetUp() override {
        // The State window is drawn in the other panel's window, so it is opened at screen column
        // 41 beside this one and linked as next_panel.
        open(40, 16, kDisplayShort, kLayoutTwoLists);
        ASSERT_EQ(openWindow(other_slot, 41, 1, 40, 16, main(), main(), FrameDouble | ClearOnOpen,
                             " Files "),
                  0);
        other.window = other_slot.get();
        panel.next_panel = &other;
        other.prev_panel = &panel;
        panel.volume_label = "DATA";
        panel.drive_info = {0, 1000, 1, 4096, 0, 0, "DATA"};
    }
    // The text starts at screen column 41 and reads 37 cells.
    std::string line(int row) { return ui.text(41, row, 37); }
    // The padding is counted in display cells, so a row with wide characters still compares at 37
    // cells.
    static std::string padded(const std::string& text) {
        return text + std::string(37 - text::display_width(text), ' ');
    }
};

TEST_F(StateWindowTest, ShowsCountsDriveAndFileSystem) {
    struct Case {
        char letter;
        const char* mount_point;
        const char* fs_type;
        const char* drive_row;
        const char* fs_row;
    };
    // A drive with a letter shows "D:". Without a letter, the last part of the mount point is
    // shown after "~" ("data" from /srv/storage/data). The file system type is shown upper-case.
    const Case cases[] = {
        {'D', "/media/usb", "ext4", " Free on drive     D:  4.096.000",
         " Filesystem         :  EXT4"},
        {0, "/srv/storage/data", "vfat", " Free on drive ~data:  4.096.000",
         " Filesystem         :  VFAT"},
    };
    for (const Case& c : cases) {
        Drive drive;
        drive.letter = c.letter;
        drive.mount.mount_point = c.mount_point;
        drive.mount.fs_type = c.fs_type;
        show_state_window(panel, &drive);
        EXPECT_NE(ui.row(0).find(" State  "), std::string::npos);
        EXPECT_EQ(other.window->title, " Files ");  // the record keeps its own title
        // Of the nine fixture entries, ".." and "src" are directories, which leaves 7 files.
        EXPECT_EQ(line(4), padded(" 7 Files  , 2 Directories   "));
        EXPECT_EQ(line(5), padded(" 12.345.768 Bytes total size "));
        EXPECT_EQ(line(6).substr(0, 17), " in /home/u/docs ");
        EXPECT_EQ(line(8), padded(c.drive_row));
        EXPECT_EQ(line(9), padded(" Drivename          :  DATA"));
        EXPECT_EQ(line(10), padded(c.fs_row));
        EXPECT_EQ(line(12).substr(0, 13), " Free Memory ");
        EXPECT_NE(line(12).find_first_of("0123456789"), std::string::npos);
        EXPECT_EQ(line(13), std::string(37, ' '));
    }
    // Clearing brings back the " Files " title on screen and blanks the rows, but it leaves the
    // separator at row 16 - 3 = 13.
    clear_state_window(panel);
    EXPECT_NE(ui.row(0).find(" Files "), std::string::npos);
    EXPECT_EQ(line(4), std::string(37, ' '));
    EXPECT_NE(ui.text(41, 13, 3), "   ");  // the separator at height - 3
}

TEST_F(StateWindowTest, WithoutDriveTheKindNamesTheFileSystem) {
    // With no drive passed, the file system row is taken from drive_info.fs_kind, and an unlisted
    // kind gives UNKNOWN.
    panel.drive_info.fs_kind = 7;
    show_state_window(panel, nullptr);
    EXPECT_EQ(line(10), padded(" Filesystem         :  NTFS"));
    panel.drive_info.fs_kind = 99;
    show_state_window(panel, nullptr);
    EXPECT_EQ(line(10), padded(" Filesystem         :  UNKNOWN"));
}

class FileListExportTest : public PanelViewTest {
protected:
    test::TempDir dir;

    void SetUp() override {
        open(80, 10, kDisplayShort, kLayoutTwoLists);
        // The panel path is the temporary directory, so the preset list file name is placed there.
        panel.path = dir.path();
        panel.entries = {make("src", kEntryDirectory, 0),
                         make("na\u00EFve.txt", kEntryArchive, 1234, kMarkOlder)};
    }
    // Types `text` into the open input box character by character.
    void type(const std::string& text) {
        std::string names;
        // Each character becomes one key name, separated by spaces, in the form ui.keys takes.
        for (const char c : text) names += std::string(1, c) + " ";
        ui.keys(names);
    }
};

std::string sp(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

TEST_F(FileListExportTest, EachFormWritesItsColumns) {
    struct Case {
        std::uint32_t form;
        std::uint32_t layout;
        bool clock_24h;
        std::string text;
    };
    const std::string dir_name = "\nsrc" + sp(12) + "  ";
    const std::string file_name = "\nna\u00EFve.txt" + sp(6) + "  ";
    const Case cases[] = {
        {kDisplayShort, kLayoutTwoLists, true, dir_name + " " + file_name + "\u00AB"},
        {kDisplayFull, kLayoutTwoLists, true,
         dir_name + "   <DIR> 04.03.01 12:30 ....     " + file_name +
             "      1234 04.03.01 12:30 ...A  OLD"},
        {kDisplayFull, kLayoutSingle, false,
         dir_name + "   <DIR>  03-04-01  12:30a ....     " + file_name +
             "      1234  03-04-01  12:30a ...A  OLD"},
        {kDisplayLong, kLayoutTwoLists, true,
         dir_name + "   <DIR> ....  " + file_name + "    1234 ...A \u00AB"},
    };
    const std::string target = dir / "list.txt";
    for (const Case& c : cases) {
        panel.display_flags = c.form;
        panel.layout = c.layout;
        // The single-layout full form with the US clock writes the wider " 03-04-01  12:30a" date
        // columns.
        setup().clockFlags = c.clock_24h ? 1 : 0;
        // The keys are queued first. The input box opened by write_file_list reads the typed path
        // and then Enter.
        type(target);
        ui.keys("Enter");
        ASSERT_TRUE(write_file_list(panel, 0, "_FILES.LST", options));
        EXPECT_EQ(test::read_file(target), c.text) << c.form << "/" << c.layout;
    }
}

TEST_F(FileListExportTest, PresetIsThePanelsDirectoryAndOnlyEnterWrites) {
    ui.keys("ESC");
    // Esc closes the box, so the call returns false and no file is created.
    EXPECT_FALSE(write_file_list(panel, 0, "_FILES.LST", options));
    EXPECT_FALSE(std::filesystem::exists(dir / "_FILES.LST"));

    ui.keys("Enter");
    // With 1 as the second argument, only naïve.txt, the entry at index 1, is written. It is
    // padded to 8 spaces, like the 6 + 2 in the full list.
    EXPECT_TRUE(write_file_list(panel, 1, "_FILES.LST", options));
    EXPECT_EQ(test::read_file(dir / "_FILES.LST"), "\nna\u00EFve.txt" + sp(8) + "\u00AB");

    // Ten Backspaces take "_FILES.LST" off the preset; what is left is the directory.
    ui.keys("End");
    for (int i = 0; i < 10; ++i) ui.keys("Backspace");
    type("x.lst");
    ui.keys("Enter");
    // The result is dir/x.lst, so the preset's directory part kept its trailing separator after
    // the ten Backspaces.
    EXPECT_TRUE(write_file_list(panel, 1, "_FILES.LST", options));
    EXPECT_EQ(test::read_file(dir / "x.lst"), "\nna\u00EFve.txt" + sp(8) + "\u00AB");

    // A directory cannot be opened as the list file; a key closes the message.
    type(dir.path());
    // The first Enter submits the directory path, and the second closes the error message that
    // follows.
    ui.keys("Enter Enter");
    EXPECT_FALSE(write_file_list(panel, 0, "_FILES.LST", options));
}

}  // namespace
}  // namespace vx
