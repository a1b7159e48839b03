#include "editor/edit_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "text/width.h"
#include "test_support.h"

namespace vx::editor {
namespace {

std::vector<std::string> texts(const EditBuffer& b) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < b.line_count(); ++i) out.emplace_back(b.text(i));
    return out;
}

using Lines = std::vector<std::string>;

// Loading splits at LF only; the text is the line without its end, tabs shown by the tab
// rules, trailing blanks and tabs gone; nothing else changes.
TEST(EditBufferLoad, LinesAndTheirTexts) {
    struct Case {
        std::string file;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"abc\n\n", {"abc", ""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},              // a lone CR inside a line is text
        {"last\r", {"last"}},              // ... at the very end it is the line end
        {"x  \n   \nq\t \n", {"x", "", "q"}},
        {"a\tb\n", {"a\t  b"}},            // tab size 4: '\t' at column 1, blanks to 4
        {"\tx", {"\t   x"}},
        {"abc\tx", {"abc\tx"}},           // the tab's own column is the stop
        {"\xC3\xA4\tx", {"\xC3\xA4\t  x"}},  // a two-byte character is one column
        {"\xE4\xB8\x80\tx", {"\xE4\xB8\x80\t x"}},  // a wide character is two
        {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
        {"\xFF\xFE\n", {"\xFF\xFE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        set_change_tabs(true);
        EditBuffer b;
        b.load_bytes(c.file);
        EXPECT_EQ(texts(b), c.lines);
        EXPECT_EQ(b.text(0), kTopOfFileText);
        EXPECT_EQ(b.saved_bytes(), c.file) << "untouched lines are written as read";
    }
}

TEST(EditBufferLoad, HeaderLineIsFortySixCells) {
    EXPECT_EQ(text::display_width(kTopOfFileText), 46);
}

// Data arriving in pieces splits into the same lines wherever the pieces end.
TEST(EditBufferLoad, PiecesSplitLikeOneRead) {
    std::string file;
    for (int i = 0; i < 300; ++i) file += std::string(static_cast<std::size_t>(i % 7), 'x') + (i % 5 ? "\n" : "\r\n");
    file += "\n\ntail";
    EditBuffer whole;
    whole.load_bytes(file);
    for (std::size_t step : {1u, 2u, 3u, 7u, 64u}) {
        EditBuffer b;
        b.begin_load(0);
        for (std::size_t at = 0; at < file.size(); at += step)
            b.append_bytes(file.data() + at, std::min(step, file.size() - at));
        b.finish_load(true);
        EXPECT_EQ(texts(b), texts(whole)) << step;
        EXPECT_EQ(b.saved_bytes(), file) << step;
    }
}

TEST(EditBufferTabs, ASwitchOnLoadMeetingATabTurnsItOff) {
    set_change_tabs(true);
    EditBuffer plain;
    plain.load_bytes("no tab\n");
    EXPECT_TRUE(change_tabs());
    EditBuffer tabbed;
    tabbed.load_bytes("x\n\ty\n");
    EXPECT_FALSE(change_tabs());
    EXPECT_EQ(tabbed.text(2), "\t   y");
}

TEST(EditBufferTabs, TabSizeComesFromTheSetup) {
    struct Case {
        int width;
        std::string text;
    } cases[] = {{8, "a\t      b"}, {1, "a\tb"}, {0, "a\t  b"}, {30, "a\t  b"}, {3, "a\t b"}};
    for (const Case& c : cases) {
        setup().tabWidth = static_cast<std::int16_t>(c.width);
        EditBuffer b;
        b.load_bytes("a\tb");
        EXPECT_EQ(b.text(1), c.text) << c.width;
    }
}

TEST(EditBufferTabs, DisplayAndCompressAreInverse) {
    struct Case {
        std::string raw;
        bool keep;
        std::string shown;
        std::string written;
    } cases[] = {
        {"a\tb", true, "a\t  b", "a\tb"},
        {"a\tb", false, "a   b", "a   b"},
        {"\t\tx", true, "\t   \t   x", "\t\tx"},
        {"ab\t  c", true, "ab\t   c", "ab\t  c"},  // blanks after the stop are kept
        {"a\t", true, "a", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        std::string shown = display_form(c.raw, c.keep, 4);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(compress_tabs(shown, 4), c.written);
    }
}

// A changed line with kept tabs shows each tab up to its own stop again, as it will be
// written: a tab the change moved does not keep blanks of its old place.
TEST(EditBufferTabs, ChangedLinesAreLaidOutAgain) {
    set_change_tabs(true);
    EditBuffer b;
    b.load_bytes("x\tq\n");  // the tab turns tabs on being kept
    ASSERT_TRUE(b.keep_tabs);
    const struct {
        std::string typed, shown;
    } cases[] = {
        {"a\t  b\t c", "a\t  b\t  c"},         // the second tab moved right: its stop is 8
        {"xa\t  b", "xa\t  b"},                  // a blank past the stop is the text's
        {"ab\t", "ab\t "},                       // a tab at the end keeps its blanks
        {"a b", "a b"},                            // no tab: as typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        b.replace(1, c.typed);
        EXPECT_EQ(b.text(1), c.shown);
        const std::size_t at = b.insert_after(1, c.typed);
        EXPECT_EQ(b.text(at), c.shown);
        b.erase(at, at);
    }
    set_change_tabs(true);
}

// Lines the user changed are written from their text with the line end the line had
// (else the file's); all other lines keep their bytes.
TEST(EditBufferSave, EditedLinesAndLineEnds) {
    struct Case {
        std::string file;
        std::size_t line;
        std::string text;
        std::string saved;
    } cases[] = {
        {"a\nb\nc\n", 2, "B", "a\nB\nc\n"},
        {"a\r\nb\r\nc\r\n", 2, "B", "a\r\nB\r\nc\r\n"},
        {"a\nb\nc", 3, "C", "a\nb\nC"},                 // no final line end stays missing
        {"a  \n\tb  \nc\n", 3, "C", "a  \n\tb  \nC\n"},  // untouched blanks and tab kept
        {"x\ty\n", 1, "x\t  Y", "x\tY\n"},
        {"m\r\nn\nz\n", 1, "M", "M\r\nn\nz\n"},         // a mixed file keeps each line's end
        {std::string("\0\xFF\n", 3) + "q\n", 2, "Q", std::string("\0\xFF\n", 3) + "Q\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        EditBuffer b;
        b.load_bytes(c.file);
        b.replace(c.line, c.text);
        EXPECT_TRUE(b.modified);
        EXPECT_EQ(b.saved_bytes(), c.saved);
    }
}

TEST(EditBufferSave, InsertAndEraseAtTheEnds) {
    struct Case {
        std::string file;
        bool insert;  // insert "new" after the last line, else erase the last line
        std::string saved;
    } cases[] = {
        {"a\nb", true, "a\nb\nnew"},
        {"a\nb\n", true, "a\nb\nnew\n"},
        {"a\r\nb", true, "a\r\nb\r\nnew"},
        {"a\nb", false, "a"},
        {"a\nb\n", false, "a\n"},
        {"", true, "new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        EditBuffer b;
        b.load_bytes(c.file);
        if (c.insert) b.insert_after(b.line_count() - 1, "new");
        else b.erase(b.line_count() - 1, b.line_count() - 1);
        EXPECT_EQ(b.saved_bytes(), c.saved);
    }
}

TEST(EditBufferSave, AnEmptyNewFileStaysEmpty) {
    EditBuffer b;
    b.insert_after(0, "");
    EXPECT_EQ(b.saved_bytes(), "");
    b.insert_after(1, "x");
    EXPECT_EQ(b.saved_bytes(), "\nx\n");
}

TEST(EditBufferSave, ReplacingWithTheSameTextKeepsTheBytes) {
    EditBuffer b;
    b.load_bytes("keep\t \n");
    b.replace(1, std::string(b.text(1)));
    EXPECT_TRUE(b.untouched(1));
    EXPECT_EQ(b.saved_bytes(), "keep\t \n");
}

TEST(EditBufferSave, LongLinesAreNeverCut) {
    std::string line(10'000'000, 'z');
    line[5'000'000] = '\t';
    EditBuffer b;
    b.load_bytes("a\n" + line + "\nb\n");
    ASSERT_EQ(b.line_count(), 4u);
    EXPECT_GT(b.text(2).size(), line.size());
    EXPECT_EQ(b.saved_bytes(), "a\n" + line + "\nb\n");
    b.replace(3, "B");
    EXPECT_EQ(b.saved_bytes(), "a\n" + line + "\nB\n");
}

TEST(EditBufferLines, InsertKeepsCursorAndBlockOnTheirLines) {
    struct Case {
        std::size_t after;
        std::size_t current, first, last;
        bool new_marked;
    } cases[] = {
        {0, 4, 5, 7, false}, {2, 4, 5, 7, false}, {3, 3, 5, 7, false},
        {4, 3, 4, 7, true},  {5, 3, 4, 7, true}, {6, 3, 4, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        EditBuffer b;
        b.load_bytes("1\n2\n3\n4\n5\n6\n");
        b.current = 3;
        b.block_first = 4;
        b.block_last = 6;
        std::size_t at = b.insert_after(c.after, "new");
        EXPECT_EQ(at, c.after + 1);
        EXPECT_EQ(b.text(at), "new");
        EXPECT_EQ(b.current, c.current);
        EXPECT_EQ(b.block_first, c.first);
        EXPECT_EQ(b.block_last, c.last);
        EXPECT_EQ((b.flags(at) & kLineMarked) != 0, c.new_marked);
    }
}

TEST(EditBufferLines, EraseMovesCursorAndShrinksBlock) {
    struct Case {
        std::size_t first, last, current;
        std::size_t want_current, want_first, want_last;
        Lines left;
    } cases[] = {
        {1, 1, 3, 2, 3, 5, {"2", "3", "4", "5", "6"}},
        {3, 3, 3, 3, 3, 5, {"1", "2", "4", "5", "6"}},  // the current line: the next one
        {6, 6, 6, 5, 4, 5, {"1", "2", "3", "4", "5"}},  // ... or the previous
        {2, 4, 1, 1, 2, 3, {"1", "5", "6"}},            // block 4-6 keeps 5-6
        {4, 6, 2, 2, 0, 0, {"1", "2", "3"}},            // the whole block: none
        {5, 9, 2, 2, 4, 4, {"1", "2", "3", "4"}},       // past the end is clamped
        {1, 6, 3, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
        EditBuffer b;
        b.load_bytes("1\n2\n3\n4\n5\n6\n");
        b.current = c.current;
        b.block_first = 4;
        b.block_last = 6;
        b.erase(c.first, c.last);
        EXPECT_EQ(texts(b), c.left);
        EXPECT_EQ(b.current, c.want_current);
        EXPECT_EQ(b.block_first, c.want_first);
        EXPECT_EQ(b.block_last, c.want_last);
        EXPECT_TRUE(b.modified);
    }
}

// Many lines (the index keeps them in blocks): inserts and deletes anywhere, single and
// in long ranges across blocks, give what the same steps give on a plain list.
// The index keeps what it is given in either of its forms: entries of lines read from
// the file near and far (beyond 128 MiB) from their block's first, edited entries with
// small and large indexes, every flag bit, through pushes, inserts that split blocks,
// changes and erases, against a plain vector.
TEST(EditBufferLines, LineIndexKeepsEveryEntry) {
    // An entry: bit 63 edited, bit 56 flags known, bits 48-55 the flags, bits 0-47 where.
    const auto entry = [](bool edited, std::uint8_t flags, bool known, std::uint64_t where) {
        return (edited ? std::uint64_t{1} << 63 : 0) | (known ? std::uint64_t{1} << 56 : 0) |
               (std::uint64_t{flags} << 48) | where;
    };
    std::mt19937_64 random(777);
    auto next = [&](std::uint64_t below) { return random() % below; };
    // Most entries fit four bytes; one in forty does not (a far line, a large edited
    // index, a flag outside the three), which turns its block to eight.
    const std::uint8_t flag_sets[] = {0, kLineMarked, kLineCommentStart, kLineCommentEnd,
                                      kLineCommentStart | kLineCommentEnd | kLineMarked};
    auto random_entry = [&](std::uint64_t near) {
        const bool edited = next(4) == 0;
        std::uint64_t where = edited ? next(5000) : near + next(200);
        std::uint8_t flags = flag_sets[next(std::size(flag_sets))];
        switch (next(40)) {
            case 0: where = edited ? (std::uint64_t{1} << 27) + next(1000) : where + (std::uint64_t{1} << 28); break;
            case 1: flags = 0x01; break;
            default: break;
        }
        return entry(edited, flags, next(2) == 0, where);
    };
    detail::LineIndex index;
    std::vector<std::uint64_t> model;
    std::uint64_t offset = 0;
    for (int i = 0; i < 30000; ++i) {
        offset += 1 + next(60);
        const std::uint64_t e = i % 5000 == 4999 ? entry(false, 0, false, offset + (std::uint64_t{1} << 30))
                                                 : entry(false, 0, false, offset);
        index.push_back(e);
        model.push_back(e);
    }
    for (int step = 0; step < 20000; ++step) {
        const std::size_t n = static_cast<std::size_t>(next(model.size()));
        switch (next(5)) {
            case 0:
            case 4: {
                const std::uint64_t e = random_entry(offset);
                index.insert(n, e);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(n), e);
                break;
            }
            case 1: {
                const std::uint64_t e = random_entry(model[n] & ((std::uint64_t{1} << 48) - 1));
                index.set(n, e);
                model[n] = e;
                break;
            }
            case 2: {
                const std::size_t end = std::min(model.size(), n + 1 + static_cast<std::size_t>(next(3)));
                if (n == 0) break;
                index.erase(n, end);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(n), model.begin() + static_cast<std::ptrdiff_t>(end));
                break;
            }
            default:
                ASSERT_EQ(index[n], model[n]) << "step " << step << " entry " << n;
        }
        ASSERT_EQ(index.size(), model.size());
    }
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(index[i], model[i]) << "entry " << i;
    index.truncate(10);
    ASSERT_EQ(index.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(index[i], model[i]);
}

TEST(EditBufferLines, LargeBuffersFollowAPlainList) {
    std::string file;
    std::vector<std::string> model;
    for (int i = 0; i < 20000; ++i) {
        model.push_back("l" + std::to_string(i));
        file += model.back() + "\n";
    }
    EditBuffer b;
    b.load_bytes(file);
    std::uint32_t seed = 12345;
    auto next = [&](std::size_t below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::size_t>(seed >> 8) % below;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::size_t lines = model.size();
        switch (next(4)) {
        case 0:
        case 1: {
            std::size_t after = lines ? next(lines + 1) : 0;
            std::string t = "n" + std::to_string(step);
            EXPECT_EQ(b.insert_after(after, t), after + 1);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(after), t);
            break;
        }
        case 2:
            if (lines) {
                std::size_t first = 1 + next(lines);
                b.erase(first, first);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(first - 1));
            }
            break;
        default:
            if (lines > 10) {
                std::size_t first = 1 + next(lines - 1);
                std::size_t last = std::min(lines, first + next(step % 50 == 0 ? 9000 : 20));
                b.erase(first, last);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(first - 1),
                            model.begin() + static_cast<std::ptrdiff_t>(last));
            }
        }
        ASSERT_EQ(b.line_count(), model.size() + 1) << step;
        if (step % 500 == 0 || step == 2999) {
            ASSERT_EQ(texts(b), model) << step;
        }
    }
    std::string saved;
    for (const std::string& l : model) saved += l + "\n";
    EXPECT_EQ(b.saved_bytes(), saved);
}

TEST(EditBufferLines, TheHeaderIsNeverChanged) {
    EditBuffer b;
    b.load_bytes("a\n");
    b.replace(0, "x");
    b.set_flags(0, kLineMarked);
    b.erase(0, 0);
    EXPECT_EQ(b.line_count(), 2u);
    EXPECT_EQ(b.text(1), "a");
    EXPECT_EQ(b.text(0), kTopOfFileText);
    EXPECT_EQ(b.flags(0), 0);
}

TEST(EditBufferLines, CommentFlagsFollowTheText) {
    struct Case {
        std::string text;
        std::uint8_t flags;
    } cases[] = {{"int a; /* x", kLineCommentStart}, {"x */ y", kLineCommentEnd},
                 {"/* one */", kLineCommentStart | kLineCommentEnd}, {"/ * *", 0}, {"*/*", 0xC0}};
    for (const Case& c : cases) {
        EditBuffer b;
        b.load_bytes(c.text + "\nplain\n");
        EXPECT_EQ(b.flags(1), c.flags) << c.text;
        b.set_flags(1, b.flags(1) | kLineMarked);
        b.replace(1, "plain");
        EXPECT_EQ(b.flags(1), kLineMarked) << "the mark stays, the comment flags follow";
        b.replace(2, c.text);
        EXPECT_EQ(b.flags(2), c.flags) << c.text;
    }
}

TEST(EditBufferLines, CopiedLinesKeepTheirBytes) {
    EditBuffer a, b;
    a.load_bytes("t\tx  \r\nplain\r\n");
    b.load_bytes("one\n");
    b.insert_copy_after(1, a, 1);
    b.insert_copy_after(2, a, 2);
    EXPECT_EQ(b.text(2), "t\t  x");
    EXPECT_EQ(b.saved_bytes(), "one\nt\tx  \nplain\n");
    a.insert_copy_after(2, a, 1);
    EXPECT_EQ(a.saved_bytes(), "t\tx  \r\nplain\r\nt\tx  \r\n");
}

TEST(EditBufferLines, TextViewsOfTabbedLinesStayValid) {
    std::string file;
    for (int i = 0; i < 100; ++i) file += "\tline " + std::to_string(i) + "\n";
    EditBuffer b;
    b.load_bytes(file);
    std::vector<std::string_view> views;
    for (std::size_t i = 1; i < b.line_count(); ++i) views.push_back(b.text(i));
    for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i], "\t   line " + std::to_string(i));
}

TEST(EditedFiles, OrderWrapAndBlock) {
    auto& files = edited_files();
    ASSERT_TRUE(files.empty());
    test::TempDir dir;
    EditBuffer& a = files.append(std::make_unique<EditBuffer>());
    a.name = edit_name(dir / "a.txt");
    EditBuffer& b = files.append(std::make_unique<EditBuffer>());
    b.name = edit_name(dir / "b.txt");
    EditBuffer& c = files.append(std::make_unique<EditBuffer>());
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.next(a), &b);
    EXPECT_EQ(files.next(c), &a);
    EXPECT_EQ(files.previous(a), &c);
    EXPECT_EQ(files.block_buffer(), nullptr);
    c.block_first = c.block_last = 1;
    b.block_first = b.block_last = 1;
    EXPECT_EQ(files.block_buffer(), &b);
    EXPECT_EQ(files.find(dir / "b.txt"), &b);
    EXPECT_EQ(files.find(dir / "sub/../a.txt"), &a);
    EXPECT_EQ(files.find(dir / "A.txt"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(files.find(""), nullptr) << "a buffer without a name is never found";
    files.remove(b);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.next(a), &c);
}

TEST(EditedFiles, LinkedDirectoriesNameTheSameFile) {
    test::TempDir dir;
    dir.write("real/f.txt", "x");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    auto& files = edited_files();
    EditBuffer& a = files.append(std::make_unique<EditBuffer>());
    a.name = edit_name(dir / "link/f.txt");
    EXPECT_EQ(files.find(dir / "real/f.txt"), &a);
}

}  // namespace
}  // namespace vx::editor
