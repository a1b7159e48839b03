// The screen layer on the headless console: flush geometry at the screen's edges,
// holds, off-screen drawing, scrolling, the cursor, and the ScreenImage cell rules.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/headless_console.h"

namespace vx {
namespace {

// Compares all four fields; together with describe it gives readable messages when a flushed
// rectangle differs.
bool same_rect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::string describe(const Rect& r) {
    return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + "}";
}

// No row of the image holds half of a wide character without its other half.
bool halves_paired(const ScreenImage& img) {
    // Scans every cell: wide 1 marks a left half, which must have a wide 2 just right of it in the
    // same row, and wide 2 marks a right half, which needs a 1 just left of it.
    for (int y = 0; y < img.rows(); ++y) {
        for (int x = 0; x < img.columns(); ++x) {
            const int wide = img.at(x, y).wide;
            // A left half in the last column fails, because its right half would fall off the row.
            if (wide == 1 && (x + 1 >= img.columns() || img.at(x + 1, y).wide != 2)) return false;
            if (wide == 2 && (x == 0 || img.at(x - 1, y).wide != 1)) return false;
        }
    }
    return true;
}

// SetUp points the global screen() at this fixture's console; TearDown passes nullptr so no later
// test draws through a console that has been destroyed with the fixture.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { reset_screen_for_tests(&console); }
    void TearDown() override { reset_screen_for_tests(nullptr); }
    // Ten columns by four rows keep the screen edges close, so small arguments already run past
    // them.
    HeadlessConsole console{10, 4};
};

TEST_F(ScreenTest, FlushesReachTheConsoleClippedToTheScreen) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> flush;
        Rect sent;
    };
    // Worked cases: flush_rows(2, 5) keeps only rows 2 and 3 of the four, giving {0,2,10,2}; a run
    // from column 7 of row 1 over 8 cells wraps onto row 2 and is sent as {7,1,3,2};
    // flush_rect(8,3,5,5) is cut to 2x1; a window is sent one column wider and one row taller for
    // its shadow, {1,1,4,2}, unless that shadow falls off the screen, as at the corner.
    const Case cases[] = {
        {"screen", [](Screen& s) { s.flush_screen(); }, {0, 0, 10, 4}},
        {"rows", [](Screen& s) { s.flush_rows(2, 5); }, {0, 2, 10, 2}},
        {"run inside a row", [](Screen& s) { s.flush_run(2, 1, 5); }, {2, 1, 5, 1}},
        {"run to the row end", [](Screen& s) { s.flush_run(2, 1, 8); }, {2, 1, 8, 1}},
        {"run past the row end", [](Screen& s) { s.flush_run(7, 1, 8); }, {7, 1, 3, 2}},
        {"run past the last row", [](Screen& s) { s.flush_run(5, 2, 40); }, {5, 2, 5, 2}},
        {"rect", [](Screen& s) { s.flush_rect(8, 3, 5, 5); }, {8, 3, 2, 1}},
        {"window with shadow", [](Screen& s) { s.flush_window(1, 1, 3, 1); }, {1, 1, 4, 2}},
        {"window at the corner", [](Screen& s) { s.flush_window(6, 2, 4, 2); }, {6, 2, 4, 2}},
    };
    for (const Case& c : cases) {
        console.clear_flushes();
        c.flush(screen());
        // Each flush call, whatever it covers, must reach the console as exactly one rectangle.
        ASSERT_EQ(console.flush_count(), 1) << c.what;
        EXPECT_TRUE(same_rect(console.flushes()[0], c.sent))
            << c.what << ": sent " << describe(console.flushes()[0]);
    }
    console.clear_flushes();
    // Row 4 and column 10 lie just past the last row and column, so these calls clip to nothing
    // and send no flush at all.
    screen().flush_run(0, 4, 3);  // entirely below the screen
    screen().flush_rect(10, 0, 1, 1);
    EXPECT_EQ(console.flush_count(), 0);
}

TEST_F(ScreenTest, HoldRules) {
    struct Step {
        char op;
        int level;
        int result;
    };
    // Traced: begin_hold(2) while level 1 is held leaves it at 1, and end_hold(1) drops it to 0; a
    // level-2 hold instead survives end_hold(1) and begin_hold(1), and only end_hold(2) clears it.
    // A further end_hold(1) at level 0 still gives 0.
    const Step steps[] = {
        {'b', 1, 1}, {'b', 2, 1}, {'e', 1, 0},  // ordinary hold: a second begin keeps it
        {'b', 2, 2}, {'e', 1, 2}, {'b', 1, 2},  // strong hold survives end(1)
        {'e', 2, 0}, {'e', 1, 0},
    };
    for (const Step& s : steps) {
        const int got = s.op == 'b' ? screen().begin_hold(s.level) : screen().end_hold(s.level);
        EXPECT_EQ(got, s.result) << s.op << s.level;
        // The value begin_hold and end_hold return must always equal the hold level read
        // afterwards.
        EXPECT_EQ(screen().hold(), s.result);
    }
    const std::function<void(Screen&)> clearing[] = {
        [](Screen& s) { s.flush_screen(); },
        [](Screen& s) { s.flush_window(0, 0, 2, 2); },
    };
    // A full-screen flush and a window flush both clear even a level-2 hold.
    for (const auto& flush : clearing) {
        screen().begin_hold(2);
        flush(screen());
        EXPECT_EQ(screen().hold(), 0);
    }
    screen().begin_hold(2);
    screen().flush_rows(0, 1);
    EXPECT_EQ(screen().hold(), 2);  // other flushes leave the hold alone
}

TEST_F(ScreenTest, OffScreenDrawingNeverReachesTheConsole) {
    screen().image().put_text(0, 0, "real", 0x1F);
    screen().flush_screen();
    // Snapshot of the image as shown before drawing off-screen, compared against after
    // end_offscreen.
    const ScreenImage before = screen().read_screen();
    const int flushes = console.flush_count();

    screen().begin_offscreen();
    screen().image().put_text(0, 0, "hidden", 0x4E);
    // The 'h' still read at (0,0) after the second begin_offscreen shows that the scratch image
    // was kept rather than replaced by a fresh one.
    screen().begin_offscreen();  // a second begin keeps the scratch image
    EXPECT_EQ(screen().image().at(0, 0).ch, U'h');
    screen().flush_screen();
    screen().flush_rows(0, 1);
    screen().flush_run(0, 0, 6);
    screen().flush_rect(0, 0, 1, 6);
    screen().flush_window(0, 0, 6, 1);
    screen().scroll_up(0, 0, 9, 3, 1, 0x07);
    // Every kind of flush, and scrolling, is swallowed while off-screen: the console's flush count
    // must not move.
    EXPECT_EQ(console.flush_count(), flushes);
    screen().end_offscreen();

    EXPECT_FALSE(screen().offscreen());
    // end_offscreen brings back the image as it was before, and the console still shows the old
    // text padded to the ten columns.
    EXPECT_TRUE(screen().image().cells() == before.cells());
    EXPECT_EQ(console.row_text(0), "real      ");
}

TEST_F(ScreenTest, StoppedOutputWritesNothing) {
    // After stop_output, flushes, cursor moves and beeps all leave the console untouched.
    screen().stop_output();
    screen().flush_screen();
    screen().cursor_to(1, 1);
    screen().beep();
    EXPECT_EQ(console.flush_count(), 0);
    EXPECT_EQ(console.beeps(), 0);
}

TEST_F(ScreenTest, ScrollMovesTheImageAndFlushesTheRectangle) {
    const char* rows[] = {"aaaa", "bbbb", "cccc", "dddd"};
    auto draw = [&] {
        for (int y = 0; y < 4; ++y) screen().image().put_text(0, y, rows[y], 0x07);
        screen().flush_screen();
    };
    draw();
    console.clear_flushes();
    // The arguments are corner coordinates: columns 1 to 2 and rows 0 to 3, which is why the
    // flushed rectangle is {1,0,2,4}. Moving that block up one row turns row 0 into "abba", and
    // the freed bottom row is blanked with attribute 0x30.
    screen().scroll_up(1, 0, 2, 3, 1, 0x30);
    ASSERT_EQ(console.flush_count(), 1);
    EXPECT_TRUE(same_rect(console.flushes()[0], {1, 0, 2, 4}));
    EXPECT_EQ(console.row_text(0).substr(0, 4), "abba");
    EXPECT_EQ(console.row_text(2).substr(0, 4), "cddc");
    EXPECT_EQ(console.row_text(3).substr(0, 4), "d  d");
    EXPECT_EQ(console.attr(1, 3), 0x30);

    draw();
    // Scrolling rows 1 to 3 down by two blanks rows 1 and 2, moves the old row 1 to row 3, and
    // leaves row 0 untouched.
    screen().scroll_down(0, 1, 3, 3, 2, 0x07);
    EXPECT_EQ(console.row_text(0).substr(0, 4), "aaaa");
    EXPECT_EQ(console.row_text(1).substr(0, 4), "    ");
    EXPECT_EQ(console.row_text(3).substr(0, 4), "bbbb");

    draw();
    // A count of 9 exceeds the four rows, so the whole block is blanked.
    screen().scroll_up(0, 0, 3, 3, 9, 0x07);  // more than the height: all blank
    EXPECT_EQ(console.row_text(0).substr(0, 4), "    ");
    EXPECT_EQ(console.row_text(3).substr(0, 4), "    ");
}

TEST_F(ScreenTest, CursorFollowsEveryChangeAndParksBelowTheScreen) {
    screen().cursor_to(3, 2);
    EXPECT_EQ(console.cursor().x, 3);
    EXPECT_EQ(console.cursor().y, 2);
    screen().cursor_shape(CursorShape::Large);
    EXPECT_EQ(console.cursor().shape, CursorShape::Large);
    screen().cursor_shape(CursorShape::Park);
    EXPECT_EQ(console.cursor().shape, CursorShape::Park);
    // Park moves the cursor to row 4, one below the last row of this four-row screen.
    EXPECT_EQ(console.cursor().y, 4);  // below the last row
    screen().flush_rows(0, 1);
    EXPECT_EQ(console.cursor().shape, CursorShape::Park);
    // cursor_to brings back the shape that was in use before Park, so Large returns without
    // another cursor_shape call.
    screen().cursor_to(1, 1);  // back, with the shape it had
    EXPECT_EQ(console.cursor().shape, CursorShape::Large);
    EXPECT_EQ(console.cursor().x, 1);
}

TEST_F(ScreenTest, ResizeKeepsWhatFitsAndRepaints) {
    screen().image().put_text(0, 0, "abcdefghij", 0x07);
    const int invalidations = console.invalidations();
    EXPECT_TRUE(screen().narrow());
    // A resize marks the console invalid once, so the next flush repaints everything, and it keeps
    // cells that still fit: 'j' stays at column 9.
    screen().resize(132, 50);
    EXPECT_FALSE(screen().narrow());
    EXPECT_EQ(console.invalidations(), invalidations + 1);
    EXPECT_EQ(screen().image().at(9, 0).ch, U'j');
    // Shrinking to five columns keeps the leftmost five cells of each row.
    screen().resize(5, 2);
    EXPECT_TRUE(screen().narrow());
    EXPECT_EQ(screen().image().columns(), 5);
    EXPECT_EQ(screen().image().at(4, 0).ch, U'e');
}

TEST(ScreenErrorText, NamesModuleCallLineAndSystemText) {
    // The text joins the module, error number, call and line, then appends the system's message
    // for error number 5.
    EXPECT_EQ(console_error_text("ntmain", 42, "tcsetattr", 5),
              "ntmain: Error 5 from tcsetattr on line 42: Input/output error");
}

TEST(ScreenImage, WideCharactersTakeTwoCellsAndNeverLoseAHalf) {
    ScreenImage img(6, 1);
    // put returns the column after what it wrote: a wide character at column 1 fills columns 1 and
    // 2, so it returns 3.
    EXPECT_EQ(img.put(1, 0, 0x65E5, 0x07), 3);
    EXPECT_EQ(img.at(1, 0).wide, 1);
    EXPECT_EQ(img.at(2, 0).wide, 2);

    img.put(2, 0, U'x', 0x07);  // right half overwritten: the left half goes blank
    EXPECT_EQ(img.at(1, 0).ch, U' ');
    EXPECT_EQ(img.at(1, 0).wide, 0);

    img.put(1, 0, 0x65E5, 0x07);
    img.put(1, 0, U'y', 0x07);  // left half overwritten: the right half goes blank
    EXPECT_EQ(img.at(2, 0).ch, U' ');

    img.put(3, 0, 0x65E5, 0x07);
    // The new wide character takes columns 2 and 3; column 3 was the left half of the one at 3 to
    // 4, so its orphaned right half at column 4 is blanked.
    img.put(2, 0, 0x672C, 0x07);  // a wide char over the left half of another
    EXPECT_EQ(img.at(4, 0).ch, U' ');

    // Column 5 is the last, so the two-cell character does not fit; a blank is written with the
    // requested attribute and 6 is returned.
    EXPECT_EQ(img.put(5, 0, 0x65E5, 0x1E), 6);  // no room: a blank instead
    EXPECT_EQ(img.at(5, 0).ch, U' ');
    EXPECT_EQ(img.at(5, 0).attr, 0x1E);
    EXPECT_TRUE(halves_paired(img));
}

TEST(ScreenImage, CombiningMarksJoinThePreviousCell) {
    ScreenImage img(6, 1);
    // Traced: 'e' takes column 0 and keeps two of its three marks, the wide character takes
    // columns 1 and 2, and the final mark goes to its left half; the return value is the next free
    // column, 3.
    EXPECT_EQ(img.put_text(0, 0, "e\u0301\u0302\u0303\u65E5\u0301", 0x07), 3);
    EXPECT_EQ(img.at(0, 0).comb[0], 0x301);
    EXPECT_EQ(img.at(0, 0).comb[1], 0x302);  // a third mark is dropped
    EXPECT_EQ(img.at(1, 0).comb[0], 0x301);  // onto the left half of the wide char
    EXPECT_EQ(img.at(2, 0).comb[0], 0u);
    // Writing a new character to a cell clears the marks it held before.
    img.put(0, 0, U'a', 0x07);
    EXPECT_EQ(img.at(0, 0).comb[0], 0u);  // a new character starts without marks
}

TEST(ScreenImage, PutTextShowsInvalidBytesAsCp437AndClips) {
    ScreenImage img(4, 1);
    // Only four columns: the invalid byte and the control byte each show as a glyph in columns 0
    // and 1, 'x' and 'y' fill columns 2 and 3, and 'z' is dropped; the return is 4.
    EXPECT_EQ(img.put_text(0, 0, "\xC9\x01xyz", 0x07), 4);
    EXPECT_EQ(img.at(0, 0).ch, 0x2554);  // invalid byte 0xC9 as its glyph
    EXPECT_EQ(img.at(1, 0).ch, 0x263A);  // control 0x01 as its glyph
    EXPECT_EQ(img.at(3, 0).ch, U'y');
}

TEST(ScreenImage, ScrollAndResizeRepairCutWideCharacters) {
    ScreenImage img(6, 3);
    const char* rows[] = {"\u65E5\u65E5\u65E5", "a\u65E5\u65E5b", "\u65E5\u65E5\u65E5"};
    for (int y = 0; y < 3; ++y) img.put_text(0, y, rows[y], 0x07);
    // Rect is {x, y, w, h}, so columns 1 to 3 move up one row; the edges at columns 1 and 3 split
    // wide characters in some rows, and every split half is blanked.
    img.scroll({1, 0, 3, 3}, 1, 0x07);  // both sides cut wide characters
    EXPECT_TRUE(halves_paired(img));
    EXPECT_EQ(img.at(0, 0).ch, U' ');  // its right half moved away
    img.scroll({3, 0, 2, 3}, -1, 0x07);
    EXPECT_TRUE(halves_paired(img));

    ScreenImage row(6, 1);
    row.put_text(0, 0, "a\u65E5\u65E5", 0x07);
    // At four columns the character at columns 1 to 2 still fits whole, while the one starting at
    // column 3 loses its right half and becomes a blank.
    row.resize(4, 1);
    EXPECT_EQ(row.at(1, 0).wide, 1);   // kept whole
    EXPECT_EQ(row.at(3, 0).ch, U' ');  // cut by the new edge
    EXPECT_TRUE(halves_paired(row));

    img.resize(5, 3);
    // Five columns hold two wide characters, at 0 to 1 and 2 to 3, and column 4 is left as a
    // blank.
    img.fill({0, 0, 5, 3}, 0x65E5, 0x07);  // a wide fill leaves a blank at an odd edge
    EXPECT_TRUE(halves_paired(img));
    EXPECT_EQ(img.at(3, 1).wide, 2);
    EXPECT_EQ(img.at(4, 1).ch, U' ');
}

TEST(HeadlessConsole, ShowsFlushesAndFindsText) {
    HeadlessConsole console(12, 3);
    ScreenImage img(12, 3);
    const CursorState home{0, 0, CursorShape::Normal};
    console.flush(img, {0, 0, 12, 3}, home);
    img.put_text(0, 1, "\u65E5ab\u00FCc", 0x1F);
    img.put_text(0, 2, "later", 0x1F);
    // Only row 1 is flushed, so row 2 is drawn in the image but never reaches the console.
    console.flush(img, {0, 1, 12, 1}, home);
    // The wide character counts as two columns, so six columns of text are padded with six spaces
    // to twelve.
    EXPECT_EQ(console.row_text(1), "\u65E5ab\u00FCc      ");
    EXPECT_EQ(console.row_text(2), "            ");  // drawn, not flushed
    const auto pos = console.find_text("\u00FCc");
    ASSERT_TRUE(pos.has_value());
    // Columns 0 to 1 hold the wide character and columns 2 and 3 hold 'a' and 'b', so the match
    // starts at column 4.
    EXPECT_EQ(*pos, (CellPos{4, 1}));  // a column, not a byte offset
    EXPECT_FALSE(console.find_text("later").has_value());
    EXPECT_EQ(console.attr(0, 1), 0x1F);

    const std::size_t bytes = console.bytes_written();
    console.flush(img, {0, 1, 12, 1}, home);
    // The console compares what it has already shown, so flushing an unchanged row writes no
    // bytes.
    EXPECT_EQ(console.bytes_written(), bytes);  // nothing changed, nothing sent
    console.invalidate();
    // After invalidate even a 1x1 flush sends the whole screen, which is how row 2 finally shows
    // "later".
    console.flush(img, {0, 0, 1, 1}, home);  // after an invalidate: everything
    EXPECT_EQ(console.row_text(2), "later       ");
    EXPECT_GT(console.bytes_written(), bytes);
}

TEST(HeadlessConsole, InputQueueFailsWhenItRunsDry) {
    HeadlessConsole console;
    console.push_keys({keys::F(5), keys::Enter});
    console.push_bytes("\x1b[A");
    // Queued keys come back in order, and pushed bytes come back as one raw Bytes record, not
    // parsed into keys.
    EXPECT_EQ(console.read_input(-1).key, keys::F(5));
    EXPECT_EQ(console.read_input(-1).key, keys::Enter);
    const RawInput bytes = console.read_input(-1);
    EXPECT_EQ(bytes.kind, RawInput::Kind::Bytes);
    EXPECT_EQ(bytes.bytes, "\x1b[A");
    EXPECT_EQ(console.read_input(0).kind, RawInput::Kind::Timeout);  // the Esc timer's poll
    // A read with no limit on an empty queue throws unless a dry handler is set, so a test that
    // runs out of input fails instead of hanging.
    EXPECT_THROW(console.read_input(-1), std::runtime_error);

    int dry = 0;
    console.set_dry_handler([&] { ++dry; });
    // With a handler set, the same read returns Closed and calls the handler once.
    EXPECT_EQ(console.read_input(-1).kind, RawInput::Kind::Closed);
    // kMaxEmptyPolls zero-time polls on an empty queue are allowed; the one after them calls the
    // handler again and returns Closed.
    for (int i = 0; i < HeadlessConsole::kMaxEmptyPolls; ++i) console.read_input(0);
    EXPECT_EQ(dry, 1);
    EXPECT_EQ(console.read_input(0).kind, RawInput::Kind::Closed);  // endless polling
    EXPECT_EQ(dry, 2);
}

TEST(HeadlessConsole, TimedReadsWaitAndWakeUpsEndTheWait) {
    HeadlessConsole console(80, 25);
    const auto start = std::chrono::steady_clock::now();
    // An empty queue with a 30 ms limit really waits the full 30 ms before reporting Timeout.
    EXPECT_EQ(console.read_input(30).kind, RawInput::Kind::Timeout);  // a quiet terminal
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    std::thread clock([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        console.post_wakeup();
    });
    // A wake-up posted from another thread after about 20 ms ends this 5000 ms wait early; the
    // 4000 ms check confirms it did not run to its limit.
    EXPECT_EQ(console.read_input(5000).kind, RawInput::Kind::WakeUp);
    clock.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));

    console.set_size(100, 30);
    // set_size queues a Resize event, and update_size reports the change once, giving true and
    // then false.
    EXPECT_EQ(console.read_input(-1).kind, RawInput::Kind::Resize);
    EXPECT_TRUE(console.update_size());
    EXPECT_FALSE(console.update_size());
    EXPECT_EQ(console.columns(), 100);
    EXPECT_EQ(console.rows(), 30);
}

}  // namespace
}  // namespace vx
