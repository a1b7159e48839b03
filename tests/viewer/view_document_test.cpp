// The viewer's document: rows in text and hex mode, moves across blocks and past the
// end, files over 4 GiB, special and changing files, and the search.
#include "viewer/view_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "text/format.h"
#include "viewer/text_search.h"

namespace vx::viewer {
namespace {

// Fixture that writes each test's contents to its own file in a temporary directory and opens it
// as a ViewDocument; the shared view settings are reset around every test.
class ViewDocumentTest : public ::testing::Test {
protected:
    // view_settings() is global state that the tests change (filter, wrap), so resetting it here
    // and in TearDown keeps one test's filter or wrap from reaching the next.
    void SetUp() override { view_settings() = ViewSettings{}; }
    void TearDown() override { view_settings() = ViewSettings{}; }

    // Writes the contents to a new file f0, f1, ... (count_ makes each name distinct within a
    // test), opens it and gives it an area of rows by width; returns null when the open fails.
    std::unique_ptr<ViewDocument> open_text(const std::string& contents, int rows = 5,
                                            int width = 80) {
        // Starts at -1 so the check below only passes if open really writes 0.
        int error = -1;
        auto doc = ViewDocument::open(dir_.write("f" + std::to_string(count_++), contents), error);
        EXPECT_EQ(error, 0);
        // set_area is only called on a document that opened; callers ASSERT on the result.
        if (doc) doc->set_area(rows, width);
        return doc;
    }

    // Collects the text of each row the document currently shows, top first.
    static std::vector<std::string> texts(const ViewDocument& doc) {
        std::vector<std::string> out;
        for (const ViewRow& r : doc.rows()) out.push_back(r.text);
        return out;
    }

    test::TempDir dir_;
    int count_ = 0;
};

TEST_F(ViewDocumentTest, TextRowsFollowFiltersTabsWrapAndWidths) {
    struct Case {
        const char* name;
        std::string contents;
        Filter filter;
        bool wrap;
        int width;
        std::vector<std::string> rows;  // the first rows expected
        std::vector<int> widths;        // their widths in columns, when checked
    };
    const std::string a496(496, 'a');
    // 498 'x' then 102 'y', so a split at column 498 falls exactly where the letters change.
    const std::string line600 = std::string(498, 'x') + std::string(102, 'y');
    // Expected results: a row holds at most 498 columns even at width 500, so a tab at column 496,
    // which would reach column 504, ends that row and Z starts the next one.
    const Case cases[] = {
        {"tab at column 0", "\tX\n", Filter::None, false, 80, {"        X"}, {9}},
        {"tab at column 496 ends the row", a496 + "\tZ\n", Filter::None, false, 500,
         {a496, "Z", ""}, {496, 1, 0}},
        {"600 characters split at 498", line600 + "\n", Filter::None, false, 500,
         {line600.substr(0, 498), line600.substr(498), ""}, {498, 102, 0}},
        {"ASCII filter drops 0x81 and ESC, keeps 0x80", "A\x81" "B\x1b" "C\x80" "D\n",
         Filter::Ascii, false, 80, {"ABC\u00c7D"}, {5}},
        {"ASCII filter drops UTF-8 letters", "x\xc3\xa4y\n", Filter::Ascii, false, 80, {"xy"}, {2}},
        {"print filter dots control bytes", "A\x01" "B\x1b" "C\n", Filter::Print, false, 80,
         {"A.B.C"}, {5}},
        {"control bytes as glyphs", "A\x01" "B\x7f\n", Filter::None, false, 80,
         {"A\u263aB\u2302"}, {4}},
        {"invalid byte as its glyph", "A\xc9" "B\n", Filter::None, false, 80, {"A\u2554B"}, {3}},
        {"UTF-8 and CJK widths", "\xc3\xa4\xc3\xb6\xc3\xbc\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n",
         Filter::None, false, 80, {"äöü", "日本語"}, {3, 6}},
        {"wide character moves to the next wrapped row", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n",
         Filter::None, true, 5, {"日本", "語", ""}, {4, 2, 0}},
        {"wrap at the area width", "abcdefghij\nk\n", Filter::None, true, 4,
         {"abcd", "efgh", "ij", "k"}, {4, 4, 2, 1}},
        {"backspace overwrites", "ab\bc\n", Filter::None, false, 80, {"ac"}, {2}},
        {"a wide character's right half overwritten", "\xe6\x97\xa5\bX\n", Filter::None, false, 80,
         {" X"}, {2}},
        {"a wide character cut by the horizontal edge", "a\xe6\x97\xa5\n", Filter::None, false, 2,
         {"a "}, {2}},
        {"text file rows stop at NUL", "ab\0cd\n", Filter::None, false, 80, {"ab"}, {2}},
        {"CR LF, CR and LF end lines", "a\r\nb\rc\nd", Filter::None, false, 80,
         {"a", "b", "c", "d", ""}, {1, 1, 1, 1, 0}},
        {"rows are cut to the area width", "0123456789\n", Filter::None, false, 4, {"0123"}, {4}},
    };
    // The filter and wrap settings are set before opening, so the rows are built under them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings().filter = c.filter;
        view_settings().wrap = c.wrap;
        auto doc = open_text(c.contents, 5, c.width);
        ASSERT_TRUE(doc);
        const std::vector<ViewRow> rows = doc->rows();
        // Only the listed leading rows are compared; any further rows of the area are not checked.
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rows[i].text, c.rows[i]) << "row " << i;
            if (i < c.widths.size()) {
                EXPECT_EQ(rows[i].width.value(), c.widths[i]) << "row " << i;
            }
        }
    }
}

TEST_F(ViewDocumentTest, BinaryRowsShowNulAsBlankAndRowsFollowTheHorizontalOffset) {
    // The length 6 keeps the embedded NUL, which makes the file binary.
    auto doc = open_text(std::string("ab\0cd\n", 6) + std::string(600, 'q'), 3, 500);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->binary());
    EXPECT_EQ(texts(*doc)[0], "ab cd");
    doc->set_horizontal_offset(1);
    EXPECT_EQ(texts(*doc)[0], "b cd");
    // The 600 'q' row is cut at 498 columns, and offset 1 drops one more, giving 497.
    EXPECT_EQ(texts(*doc)[1], std::string(497, 'q'));
    // A negative horizontal offset is clamped to 0.
    doc->set_horizontal_offset(-5);
    EXPECT_EQ(doc->horizontal_offset(), 0);
}

TEST_F(ViewDocumentTest, EmptyFileStaysEmptyUnderEveryMove) {
    auto doc = open_text("", 4);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->size(), 0u);
    // Each move is called through a member pointer so that all six are checked the same way.
    for (auto move : {&ViewDocument::line_down, &ViewDocument::page_down, &ViewDocument::end,
                      &ViewDocument::line_up, &ViewDocument::page_up, &ViewDocument::home}) {
        (doc.get()->*move)();
        EXPECT_EQ(doc->delta(), 0u);
        for (const std::string& row : texts(*doc)) EXPECT_EQ(row, "");
    }
}

TEST_F(ViewDocumentTest, DownPastTheLastLineStopsWithDeltaAtTheSize) {
    auto doc = open_text("one\ntwo\nthree\n", 3);
    ASSERT_TRUE(doc);
    // Offsets of the line starts: "one\n" gives 4, "two\n" 8, then "three\n" reaches the size 14,
    // and further moves stay there.
    const std::uint64_t expected[] = {4, 8, 14, 14, 14};
    for (std::uint64_t want : expected) {
        doc->line_down();
        EXPECT_EQ(doc->delta(), want);
    }
    for (const std::string& row : texts(*doc)) EXPECT_EQ(row, "");
    // From the end, one line up goes back to the start of "three" at 8.
    doc->line_up();
    EXPECT_EQ(doc->delta(), 8u);
    EXPECT_EQ(texts(*doc)[0], "three");
}

// Lines of 10 bytes over several blocks: paging down and back up, by text and by hex
// rows, lands on the same offsets whichever block holds them.
TEST_F(ViewDocumentTest, MovesAcrossBlocksKeepExactOffsets) {
    std::string contents;
    // Each line "line NNNN\n" is 10 bytes, so 6000 lines make 60000 bytes.
    for (int i = 0; i < 6000; ++i) contents += sformat("line %04d\n", i);
    auto doc = open_text(contents, 11);
    ASSERT_TRUE(doc);
    for (int i = 1; i <= 500; ++i) {
        doc->page_down();
        ASSERT_EQ(doc->delta(), 100u * i) << "page " << i;
        ASSERT_EQ(texts(*doc)[0], sformat("line %04d", 10 * i));
    }
    for (int i = 1; i <= 300; ++i) {
        doc->line_up();
        // 300 lines up from 50000 go back 10 bytes each, down to 47000.
        ASSERT_EQ(doc->delta(), 50000u - 10u * i) << "up " << i;
        ASSERT_EQ(texts(*doc)[0], sformat("line %04d", 5000 - i));
    }
    doc->page_up();
    EXPECT_EQ(doc->delta(), 47000u - 100u);
    doc->end();
    EXPECT_EQ(doc->delta(), 60000u - 100u);
    EXPECT_EQ(texts(*doc)[9], "line 5999");
    doc->home();
    EXPECT_EQ(doc->delta(), 0u);

    // Hex rows hold 16 bytes each and start with an 8-digit address and a space; 3000 rows down
    // reach 48000.
    doc->set_hex(true);
    for (int i = 1; i <= 3000; ++i) {
        doc->line_down();
        ASSERT_EQ(doc->delta(), 16u * i);
        ASSERT_EQ(texts(*doc)[0].substr(0, 9), sformat("%08x ", 16 * i));
    }
    for (int i = 1; i <= 3000; ++i) {
        doc->line_up();
        ASSERT_EQ(doc->delta(), 48000u - 16u * i);
    }
    doc->page_down();
    // A hex page from 0 is 10 rows of 16 bytes.
    EXPECT_EQ(doc->delta(), 160u);
    doc->page_up();
    EXPECT_EQ(doc->delta(), 0u);
}

// One line far longer than a block: its rows stay 498 bytes apart going down and up.
TEST_F(ViewDocumentTest, ALineLongerThanABlockMovesByWholeRows) {
    // Six rows make a page of five rows; with wrap off, each row of the 200000-byte line still
    // steps 498 bytes, not the width of 80.
    auto doc = open_text(std::string(200000, 'x') + "\nend\n", 6, 80);
    ASSERT_TRUE(doc);
    for (int i = 1; i <= 60; ++i) {
        doc->page_down();
        ASSERT_EQ(doc->delta(), 498u * 5 * i) << "page " << i;
    }
    // 60 pages reach 498 * 300, so 300 lines up land back exactly on 0.
    for (int i = 1; i <= 300; ++i) {
        doc->line_up();
        ASSERT_EQ(doc->delta(), 498u * (300 - i)) << "up " << i;
    }
    doc->end();
    EXPECT_EQ(texts(*doc)[4], "end");
    // End shows "end" on row 4; a page up from there goes back five rows of 498 bytes.
    const std::uint64_t end_delta = doc->delta();
    doc->page_up();
    EXPECT_EQ(doc->delta(), end_delta - 498 * 5);
}

TEST_F(ViewDocumentTest, HexRowsOfATwentyByteFile) {
    auto doc = open_text("ABCDEFGHIJKLMNOPQRST", 4);
    ASSERT_TRUE(doc);
    doc->set_hex(true);
    const std::vector<std::string> rows = texts(*doc);
    // Sixteen byte values with a dash between the eighth and ninth, then the box line and the
    // characters.
    EXPECT_EQ(rows[0], "00000000 41 42 43 44 45 46 47 48-49 4a 4b 4c 4d 4e 4f 50 \u2502 ABCDEFGHIJKLMNOP");
    // Four bytes, then 12 missing values of three columns each, 36 spaces, keep the character
    // column aligned.
    EXPECT_EQ(rows[1], "00000010 51 52 53 54 " + std::string(36, ' ') + "\u2502 QRST");
    // A row past the end shows dashes in place of its address.
    EXPECT_EQ(rows[2].substr(0, 9), "-------- ");
    EXPECT_EQ(rows[3].find_first_not_of(' ', 9), std::string::npos);
    doc->end();
    EXPECT_EQ(doc->delta(), 0u);  // 20 bytes less three rows of 16 is below the start
}

// A control byte, an invalid byte and a line feed are shown as glyphs in the hex character column.
TEST_F(ViewDocumentTest, HexCharactersAreGlyphsAndDotsWithThePrintFilter) {
    auto doc = open_text(std::string("\x01\xc9\n", 3), 2);
    ASSERT_TRUE(doc);
    doc->set_hex(true);
    // 13 missing byte values of three columns give 39 spaces before the box line.
    EXPECT_EQ(texts(*doc)[0].substr(9), "01 c9 0a " + std::string(39, ' ') + "\u2502 \u263a\u2554\u25d9");
    view_settings().filter = Filter::Print;
    // 9 address columns and 48 for sixteen values; the print filter turns the control byte and
    // line feed into dots but keeps the glyph for 0xc9.
    EXPECT_EQ(texts(*doc)[0].substr(9 + 48), "\u2502 .\u2554.");
}

TEST_F(ViewDocumentTest, HexOnMovesTheTopBackOverALineEnd) {
    auto doc = open_text("ab\ncd\nef\n", 2);
    ASSERT_TRUE(doc);
    // From the top at 3, just after the line feed at 2, hex mode moves the top back to 1, and
    // turning hex off keeps 1.
    doc->line_down();
    EXPECT_EQ(doc->delta(), 3u);
    doc->set_hex(true);
    EXPECT_EQ(doc->delta(), 1u);
    doc->set_hex(false);
    EXPECT_EQ(doc->delta(), 1u);
}

TEST_F(ViewDocumentTest, SparseFileOverFourGiBScrollsToItsEnd) {
    const std::string path = dir_ / "sparse";
    // 5 GiB plus 20 bytes, so offsets exceed what 32 bits hold.
    const std::uint64_t size = (std::uint64_t{5} << 30) + 20;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // The file is extended to size - 19 with a hole of zero bytes, and the last 19 bytes, a
        // line feed and "last line of file\n", are written there, bringing it to the full size.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size - 19)), 0);
        ASSERT_EQ(pwrite(fd, "\nlast line of file\n", 19, static_cast<off_t>(size - 19)), 19);
        ::close(fd);
    }
    int error = -1;
    auto doc = ViewDocument::open(path, error);
    ASSERT_TRUE(doc);
    doc->set_area(23, 80);
    EXPECT_EQ(doc->size(), size);
    // The zero bytes of the hole make the file binary.
    EXPECT_TRUE(doc->binary());
    doc->end();
    EXPECT_GT(doc->delta(), std::uint64_t{4} << 30);
    const std::vector<std::string> rows = texts(*doc);
    // Of the 23 rows, row 21 holds the last line and row 22 the empty end.
    EXPECT_EQ(rows[21], "last line of file");
    EXPECT_EQ(rows[22], "");
    doc->set_hex(true);
    doc->end();
    // Hex end puts 22 rows of 16 bytes above the size, so the top is size - 352.
    EXPECT_EQ(doc->delta(), size - 22 * 16);
    // The address has nine hex digits above 4 GiB, so the check covers ten columns.
    EXPECT_EQ(texts(*doc)[0].substr(0, 10), sformat("%08llx ", static_cast<unsigned long long>(size - 352)));
    doc->line_up();
    // One row up is 23 rows back; two rows down from there leave the top 21 rows back.
    EXPECT_EQ(doc->delta(), size - 23 * 16);
    doc->line_down();
    doc->line_down();
    EXPECT_EQ(doc->delta(), size - 21 * 16);
    // A case-folded search from 5 GiB finds the text right after the line feed at size - 19.
    const SearchResult found = doc->search("LAST LINE", true, std::uint64_t{5} << 30);
    EXPECT_EQ(found.outcome, SearchOutcome::Found);
    EXPECT_EQ(found.offset, size - 18);
}

TEST_F(ViewDocumentTest, SpecialFilesAreRefusedWithoutOpening) {
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    };
    // A FIFO and a device are refused with EINVAL, a directory with EISDIR, a missing path with
    // ENOENT.
    const Case cases[] = {{fifo, EINVAL}, {"/dev/null", EINVAL}, {dir_.path(), EISDIR},
                          {dir_ / "missing", ENOENT}};
    alarm(10);  // an open that blocks on the FIFO ends the test instead of hanging it
    for (const Case& c : cases) {
        // Starts at 0 so each expected non-zero error must come from open.
        int error = 0;
        EXPECT_EQ(ViewDocument::open(c.path, error), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    alarm(0);
}

TEST_F(ViewDocumentTest, AFileShrunkWhileShownIsReadAgain) {
    std::string contents;
    // 5000 lines of 10 bytes each, 50000 bytes.
    for (int i = 0; i < 5000; ++i) contents += sformat("row %05d\n", i);
    const std::string path = dir_.write("shrinks", contents);
    int error = -1;
    auto doc = ViewDocument::open(path, error);
    ASSERT_TRUE(doc);
    doc->set_area(5, 80);
    // An unchanged file is not reloaded.
    EXPECT_FALSE(doc->reload_if_changed());
    doc->end();
    // Shrinking the file to 30 bytes leaves three lines while the top is near the old end at
    // 50000.
    ASSERT_EQ(truncate(path.c_str(), 30), 0);
    EXPECT_TRUE(doc->reload_if_changed());
    EXPECT_EQ(doc->size(), 30u);
    // After the reload the top is within the new size; the rows then show the file from its start.
    EXPECT_LE(doc->delta(), 30u);
    EXPECT_EQ(texts(*doc)[2], "row 00002");
    doc->line_down();
    doc->page_up();
    EXPECT_EQ(doc->delta(), 0u);
    EXPECT_EQ(texts(*doc)[0], "row 00000");
    // The shrink leaves no read error recorded.
    EXPECT_EQ(doc->last_read_error(), 0);

    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        // Appending 9 bytes brings the size from 30 to 39; the reload shows the new line as row 3.
        ASSERT_EQ(write(fd, "appended\n", 9), 9);
        ::close(fd);
    }
    EXPECT_TRUE(doc->reload_if_changed());
    EXPECT_EQ(doc->size(), 39u);
    EXPECT_EQ(texts(*doc)[3], "appended");
}

TEST_F(ViewDocumentTest, SearchFindsExactAndCaseFoldedMatches) {
    struct Case {
        const char* name;
        std::string contents;
        std::string text;
        bool ignore_case;
        std::uint64_t from;
        std::int64_t offset;  // -1: not found
    };
    // Offsets: the exact "abc" is last at 11, case folding finds "ABC" at 3, and from 4 the next
    // is "aBc" at 7; the near-miss exact case has 37 'n', "ne" and 20 'e' before "needle", so it
    // sits at 59.
    const Case cases[] = {
        {"exact", "xx ABC aBc abc", "abc", false, 0, 11},
        {"ASCII ignoring case", "xx ABC aBc abc", "abc", true, 0, 3},
        {"from after the first match", "xx ABC aBc abc", "abc", true, 4, 7},
        {"accented letters are not folded to plain ones", "\xc3\x80" "BC \xc3\xa1" "bc", "abc", true, 0, -1},
        {"UTF-8 letters ignoring case", "x \xc3\x84" "BC", "\xc3\xa4" "bc", true, 0, 2},
        {"Cyrillic ignoring case", "..\xd0\x9f\xd0\xa0\xd0\x98", "\xd0\xbf\xd1\x80\xd0\xb8", true, 0, 2},
        {"UTF-8 letters are exact without ignoring case", "x \xc3\x84" "BC", "\xc3\xa4" "bc", false, 0, -1},
        {"match ending on the last byte of a binary file", std::string("\0\0abc", 5), "abc", false, 0, 2},
        {"binary file ignoring case", std::string("\0\0aBC", 5), "Abc", true, 0, 2},
        {"invalid bytes match themselves", "a\xff" "b \xfe", "\xfe", true, 0, 4},
        {"part of a character ignoring case", "ab\xe6\x97\xa5", "\xe6\x97", true, 0, 2},
        {"a variant of another length (Kelvin sign)", "xx \u212a" "Elvin", "kelvin", true, 0, 3},
        {"near misses before the match", std::string(37, 'n') + "NEEDLe", "needle", true, 0, 37},
        {"near misses, exact", std::string(37, 'n') + "ne" + std::string(20, 'e') + "needle", "needle",
         false, 0, 59},
        {"absent", "hello", "world", true, 0, -1},
        {"empty text finds nothing", "hello", "", false, 0, -1},
        {"from past the end", "hello", "hello", false, 9, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open_text(c.contents);
        ASSERT_TRUE(doc);
        const SearchResult r = doc->search(c.text, c.ignore_case, c.from);
        if (c.offset < 0) {
            EXPECT_EQ(r.outcome, SearchOutcome::NotFound);
        } else {
            EXPECT_EQ(r.outcome, SearchOutcome::Found);
            EXPECT_EQ(r.offset, static_cast<std::uint64_t>(c.offset));
        }
        EXPECT_EQ(doc->delta(), 0u);  // a search does not move
    }
}

// Matches placed across the edge of a search step, at every byte of the match.
TEST_F(ViewDocumentTest, SearchFindsMatchesAcrossStepEdges) {
    struct Case {
        std::string text;
        std::string placed;
        bool ignore_case;
    };
    const Case cases[] = {{"needle", "needle", false}, {"needle", "NeEdLe", true},
                          {"\xc3\xa4\xc3\xb6x", "\xc3\x84\xc3\x96X", true}};
    for (const Case& c : cases) {
        for (std::size_t shift = 0; shift <= c.placed.size(); ++shift) {
            SCOPED_TRACE(c.placed + " shift " + std::to_string(shift));
            // The chunk edge is at kSearchChunk; with a 6-byte match and shift 2, at is
            // kSearchChunk - 4, so four bytes lie before the edge and two after. Shift 0 ends the
            // match at the edge, and the largest shift starts it there.
            std::string contents(kSearchChunk * 2 + 100, '.');
            const std::size_t at = kSearchChunk - c.placed.size() + shift;
            contents.replace(at, c.placed.size(), c.placed);
            auto doc = open_text(contents);
            ASSERT_TRUE(doc);
            // The search starts at 1, after the first byte of the file.
            const SearchResult r = doc->search(c.text, c.ignore_case, 1);
            EXPECT_EQ(r.outcome, SearchOutcome::Found);
            EXPECT_EQ(r.offset, at);
        }
    }
}

TEST_F(ViewDocumentTest, SearchAsksThePollAndStopsWhenItSaysSo) {
    auto doc = open_text(std::string(kSearchChunk * 3, 'z') + "end");
    ASSERT_TRUE(doc);
    std::vector<std::uint64_t> asked;
    // The poll receives the bytes searched so far; returning false lets the search go on, so over
    // three chunks it is asked at least three times with growing counts.
    const SearchResult done = doc->search("missing", false, 0, [&](std::uint64_t searched) {
        asked.push_back(searched);
        return false;
    });
    EXPECT_EQ(done.outcome, SearchOutcome::NotFound);
    ASSERT_GE(asked.size(), 3u);
    for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_GT(asked[i], asked[i - 1]);

    int calls = 0;
    // Returning true on the second call stops the search before it reaches "end", which lies past
    // three chunks.
    const SearchResult cancelled = doc->search("end", false, 0, [&](std::uint64_t) {
        return ++calls == 2;
    });
    EXPECT_EQ(cancelled.outcome, SearchOutcome::Cancelled);
    EXPECT_EQ(calls, 2);
}

TEST_F(ViewDocumentTest, ShowingAMatchPutsTheTopTwoLinesAbove) {
    std::string contents;
    for (int i = 0; i < 4000; ++i) contents += sformat("entry %04d\n", i);  // 11 bytes a line
    auto doc = open_text(contents, 5);
    ASSERT_TRUE(doc);
    SearchResult r = doc->search("entry 0000", false, 0);
    ASSERT_EQ(r.outcome, SearchOutcome::Found);
    doc->show_offset(r.offset);
    // A match on the first line cannot put two lines above it, so the top stays at 0.
    EXPECT_EQ(doc->delta(), 0u);

    doc->line_down();
    // The search starts at the current top, one line down; case folding matches "TRY 3000" two
    // bytes into the line "entry 3000", at 3000 * 11 + 2.
    r = doc->search("TRY 3000", true, doc->delta());
    ASSERT_EQ(r.outcome, SearchOutcome::Found);
    EXPECT_EQ(r.offset, 3000u * 11 + 2);
    doc->show_offset(r.offset);  // the match's own line counts as the first line back
    EXPECT_EQ(doc->delta(), 2999u * 11);
    EXPECT_EQ(texts(*doc)[1], "entry 3000");
    doc->page_up();
    // With five rows a page up moves four lines, from 2999 to 2995.
    EXPECT_EQ(texts(*doc)[0], "entry 2995");

    doc->set_hex(true);
    // In hex mode the same match gives the same top offset.
    doc->show_offset(r.offset);
    EXPECT_EQ(doc->delta(), 2999u * 11);
}

}  // namespace
}  // namespace vx::viewer
