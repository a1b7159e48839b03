#include "editor/edit_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "test_support.h"

namespace vx::editor {
namespace {

using Lines = std::vector<std::string>;

Lines texts(const EditBuffer& b) {
    Lines out;
    for (std::size_t i = 1; i < b.line_count(); ++i) out.emplace_back(b.text(i));
    return out;
}

std::vector<std::size_t> marked(const EditBuffer& b) {
    std::vector<std::size_t> out;
    // Starts at 0, so a mark wrongly set on the header line would also show.
    for (std::size_t i = 0; i < b.line_count(); ++i)
        if (b.flags(i) & kLineMarked) out.push_back(i);
    return out;
}

struct BlockTest : ::testing::Test {
    test::UiScreen ui;
    std::vector<std::string> boxes;
    EditedFiles& files = edited_files();

    // The whole screen text is kept each time the handler runs; shown() then looks for a message
    // in every kept screen.
    BlockTest() { ui.console.set_dry_handler([this] { boxes.push_back(ui.console.screen_text()); }); }

    EditBuffer& add(const std::string& text) {
        // The list owns the new buffer; the returned reference lives while the list holds it.
        EditBuffer& b = files.append(std::make_unique<EditBuffer>());
        b.load_bytes(text);
        return b;
    }
    bool shown(const std::string& text) const {
        for (const std::string& s : boxes)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(BlockTest, MarkingOrder) {
    struct Step {
        std::size_t line;
        std::size_t first, last;
    } steps[] = {{5, 5, 5}, {2, 2, 5}, {7, 2, 7}, {4, 2, 4}, {1, 1, 4}, {0, 1, 4}};
    EditBuffer& b = add("1\n2\n3\n4\n5\n6\n7\n8\n");
    for (const Step& s : steps) {
        b.current = s.line;
        mark_line(files, b);
        EXPECT_EQ(b.block_first, s.first) << s.line;
        EXPECT_EQ(b.block_last, s.last) << s.line;
        std::vector<std::size_t> want;
        for (std::size_t i = s.first; i <= s.last; ++i) want.push_back(i);
        EXPECT_EQ(marked(b), want) << "exactly the block's lines carry the mark";
    }
}

TEST_F(BlockTest, MarkingInAnotherFile) {
    EditBuffer& a = add("a1\na2\n");
    EditBuffer& b = add("b1\nb2\n");
    a.current = 1;
    mark_line(files, a);
    b.current = 2;
    // A mouse mark in a buffer other than the block's owner is refused with a message and changes
    // nothing; a keyboard mark moves the block and clears the old owner's marks.
    EXPECT_EQ(mark_line_by_mouse(files, b), BlockRedraw::Nothing);
    EXPECT_TRUE(shown("Block already marked in other File"));
    EXPECT_EQ(files.block_buffer(), &a);
    EXPECT_EQ(mark_line(files, b), BlockRedraw::Window);
    EXPECT_EQ(files.block_buffer(), &b);
    EXPECT_TRUE(marked(a).empty());
    EXPECT_EQ(marked(b), (std::vector<std::size_t>{2}));
}

TEST_F(BlockTest, CopyWithinOneFile) {
    struct Case {
        std::size_t cursor;
        Lines after;
        bool conflict;
    } cases[] = {
        {1, {"1", "2", "3", "4", "2", "3", "4", "5"}, false},  // before the block: it moves down
        {2, {"1", "2", "3", "4", "5"}, true},                  // its first line
        {3, {"1", "2", "3", "4", "5"}, true},
        {4, {"1", "2", "3", "4", "2", "3", "4", "5"}, false},  // its last line: after the block
        {5, {"1", "2", "3", "4", "5", "2", "3", "4"}, false},
        {0, {"2", "3", "4", "1", "2", "3", "4", "5"}, false},  // the header line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        files.clear();
        boxes.clear();
        EditBuffer& b = add("1\n2\n3\n4\n5\n");
        b.block_first = 2;
        b.block_last = 4;
        for (std::size_t i = 2; i <= 4; ++i) b.set_flags(i, kLineMarked);
        b.current = c.cursor;
        copy_block(files, b);
        EXPECT_EQ(texts(b), c.after);
        EXPECT_EQ(shown(" Source-Destination conflict "), c.conflict);
        EXPECT_EQ(b.modified, !c.conflict);
        EXPECT_EQ(b.block_last - b.block_first, 2u);
        EXPECT_EQ(b.text(b.block_first), "2") << "the block stays on its lines";
        EXPECT_EQ(marked(b).size(), 3u) << "copies are not marked";
        EXPECT_EQ(b.current, c.cursor);
    }
}

TEST_F(BlockTest, CopyAndMoveAcrossFiles) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        files.clear();
        // The tab and trailing spaces in a2 show that text() displays the tab as spaces while
        // saved_bytes() keeps the original bytes.
        EditBuffer& a = add("a1\n\ta2  \na3\na4\n");
        EditBuffer& b = add("b1\nb2\n");
        a.current = 2;
        mark_line(files, a);
        a.current = 3;
        mark_line(files, a);
        b.current = 1;
        EXPECT_EQ((move ? move_block : copy_block)(files, b), BlockRedraw::Window);
        EXPECT_EQ(texts(b), (Lines{"b1", "\t   a2", "a3", "b2"}));
        EXPECT_EQ(b.saved_bytes(), "b1\n\ta2  \na3\nb2\n") << "copied lines keep their bytes";
        EXPECT_TRUE(b.modified);
        EXPECT_EQ(a.modified, move);
        if (move) {
            EXPECT_EQ(texts(a), (Lines{"a1", "a4"}));
            // Moving out of a buffer deletes the lines there, puts its cursor on the line before
            // the block and clears the block; copying leaves the block with a.
            EXPECT_EQ(a.current, 1u) << "the cursor left the block for the line before it";
            EXPECT_EQ(files.block_buffer(), nullptr);
        } else {
            EXPECT_EQ(texts(a), (Lines{"a1", "\t   a2", "a3", "a4"}));
            EXPECT_EQ(files.block_buffer(), &a);
        }
    }
}

TEST_F(BlockTest, MoveWithinOneFile) {
    EditBuffer& b = add("1\n2\n3\n4\n5\n6\n");
    b.current = 2;
    mark_line(files, b);
    b.current = 3;
    mark_line(files, b);
    b.current = 5;
    move_block(files, b);
    EXPECT_EQ(texts(b), (Lines{"1", "4", "5", "2", "3", "6"}));
    EXPECT_EQ(b.current, 3u) << "still on line \"5\"";
    EXPECT_EQ(b.text(b.current), "5");
    EXPECT_TRUE(marked(b).empty());
}

TEST_F(BlockTest, CommandsWithoutABlockOrInAnotherFile) {
    EditBuffer& a = add("a\n");
    EditBuffer& b = add("b\n");
    struct Case {
        BlockRedraw (*command)(EditedFiles&, EditBuffer&);
        const char* message;
    } without_block[] = {{copy_block, "Mark required !"}, {move_block, "Mark required !"},
                         {delete_block, "Mark required !"}, {write_block, "Mark required !"}};
    for (const Case& c : without_block) {
        boxes.clear();
        EXPECT_EQ(c.command(files, b), BlockRedraw::Nothing);
        EXPECT_TRUE(shown(c.message)) << c.message;
    }
    a.current = 1;
    mark_line(files, a);
    // The unary + turns the capture-less lambda into a function pointer, so it can share one
    // initializer list with delete_block.
    for (auto command : {delete_block, +[](EditedFiles& f, EditBuffer& e) { return shift_block(f, e, true); }}) {
        boxes.clear();
        EXPECT_EQ(command(files, b), BlockRedraw::Nothing);
        EXPECT_TRUE(shown("Block delete in another file not allowed !"));
    }
    EXPECT_EQ(texts(a), (Lines{"a"}));
    EXPECT_FALSE(a.modified);
    // Called on b, unmark_block still clears the block that a owns.
    unmark_block(files, b);
    EXPECT_EQ(files.block_buffer(), nullptr);
    boxes.clear();
    write_block(files, b);
    EXPECT_TRUE(shown("Mark required !"));
}

TEST_F(BlockTest, DeleteMovesTheCursorOut) {
    struct Case {
        std::size_t first, last, cursor;
        std::size_t want_cursor;
        Lines left;
    } cases[] = {
        {2, 3, 3, 1, {"1", "4"}},
        {2, 3, 4, 2, {"1", "4"}},
        {1, 2, 1, 0, {"3", "4"}},  // no line before the block but the header
    };
    for (const Case& c : cases) {
        files.clear();
        EditBuffer& b = add("1\n2\n3\n4\n");
        b.current = c.first;
        mark_line(files, b);
        b.current = c.last;
        mark_line(files, b);
        b.current = c.cursor;
        EXPECT_EQ(delete_block(files, b), BlockRedraw::Window);
        EXPECT_EQ(texts(b), c.left);
        EXPECT_EQ(b.current, c.want_cursor);
        EXPECT_EQ(files.block_buffer(), nullptr);
        EXPECT_TRUE(b.modified);
    }
}

TEST_F(BlockTest, Shifting) {
    EditBuffer& b = add("x\n\n a\n\tt\nz\n");
    b.current = 1;
    mark_line(files, b);
    b.current = 4;
    mark_line(files, b);
    shift_block(files, b, false);
    EXPECT_EQ(texts(b), (Lines{"x", "", "a", "   t", "z"}));
    shift_block(files, b, true);
    shift_block(files, b, true);
    shift_block(files, b, false);
    EXPECT_EQ(texts(b), (Lines{" x", "", " a", "    t", "z"}));
    EXPECT_TRUE(b.modified);
    EXPECT_EQ(marked(b), (std::vector<std::size_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace vx::editor
