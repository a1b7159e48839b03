/*
 * Checks the editor's remembered cursor positions: save_edit_position writes fixed-size records to
 * the files given to set_position_files, restore_edit_position reads one back into a buffer,
 * position_names lists the stored names newest first, and parse_positions reads raw record bytes.
 * Each test starts from an empty temporary directory owned by the fixture.
 */
#include "editor/edit_position.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace vx::editor {
namespace {

using test::read_file;

struct PositionTest : ::testing::Test {
    test::TempDir dir;
    PositionTest() { set_position_files({dir / "vormix.est", dir / "vormix.etm"}); }

    static std::unique_ptr<EditBuffer> make(const std::string& name, int column, int row, long line) {
        auto b = std::make_unique<EditBuffer>();
        b->name = name;
        b->cursorColumn = column;
        b->windowRow = row;
        b->lineNumber = line;
        return b;
    }
    static EditBuffer& buffer(const std::string& name, int column, int row, long line) {
        // Static, so every buffer made here lives until the process ends and the returned
        // reference stays valid after the call; buffers from all tests pile up in it.
        static std::vector<std::unique_ptr<EditBuffer>> kept;
        kept.push_back(make(name, column, row, line));
        return *kept.back();
    }
};

TEST_F(PositionTest, RecordLayout) {
    EditBuffer& b = buffer("/home/u/a.txt", 7, 3, 0x01020304);
    ASSERT_TRUE(save_edit_position(b));
    std::string bytes = read_file(dir / "vormix.est");
    ASSERT_EQ(bytes.size(), kPositionRecordSize);
    EXPECT_EQ(bytes.substr(0, 14), std::string("/home/u/a.txt\0", 14));
    EXPECT_EQ(bytes.substr(14, 261 - 14), std::string(261 - 14, '\0'));
    EXPECT_EQ(bytes.substr(261, 16), std::string("\x07\0\0\0\x03\0\0\0\x04\x03\x02\x01\0\0\0\0", 16));
    EXPECT_FALSE(test::read_file(dir / "vormix.etm").size()) << "the temporary name is gone";
}

TEST_F(PositionTest, MostRecentFirstAndNoNameTwice) {
    struct Save {
        const char* name;
        int column;
    } saves[] = {{"/a", 1}, {"/b", 2}, {"/c", 3}, {"/a", 4}, {"/A", 5}};
    // The second "/a" replaces the first rather than adding a record, and "/A" stays separate, so
    // four names remain; the restore below gets column 4 from the later save.
    for (const Save& s : saves) ASSERT_TRUE(save_edit_position(buffer(s.name, s.column, 1, 1)));
    EXPECT_EQ(position_names(), (std::vector<std::string>{"/A", "/a", "/c", "/b"}))
        << "names differing in case are different files";
    EditBuffer& a = buffer("/a", 0, 0, 0);
    EXPECT_TRUE(restore_edit_position(a));
    EXPECT_EQ(a.cursorColumn, 4);
}

TEST_F(PositionTest, RestoreWithoutAFileMakesOne) {
    EditBuffer& b = buffer("/x/y", 2, 5, 40);
    // No stored position gives false, yet the call records this buffer's name, as position_names
    // shows.
    EXPECT_FALSE(restore_edit_position(b));
    EXPECT_EQ(position_names(), (std::vector<std::string>{"/x/y"}));
    EditBuffer& other = buffer("/x/z", 0, 1, 0);
    EXPECT_FALSE(restore_edit_position(other));
    EXPECT_EQ(other.lineNumber, 0);
}

TEST_F(PositionTest, LongNamesGetNoRecord) {
    ASSERT_TRUE(save_edit_position(buffer("/keep", 1, 1, 1)));
    std::string fits = "/" + std::string(259, 'f');
    // The name field is 261 bytes, so 260 characters plus the closing NUL fit and 261 do not; the
    // refused save leaves the list as it was.
    std::string too_long = "/" + std::string(260, 'l');
    EXPECT_TRUE(save_edit_position(buffer(fits, 1, 1, 1)));
    EXPECT_FALSE(save_edit_position(buffer(too_long, 1, 1, 1)));
    EXPECT_EQ(position_names(), (std::vector<std::string>{fits, "/keep"}));
}

TEST_F(PositionTest, ReadersSurviveAnyBytes) {
    auto record = [](const std::string& name, int column) {
        return *position_record({name, column, 1, 1});
    };
    struct Case {
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"", {}},
        {"short", {}},
        {record("/a", 1) + "trailing part of a record", {"/a"}},
        {std::string(kPositionRecordSize, '\0') + record("/b", 1), {"/b"}},  // empty name skipped
        {std::string(kPositionRecordSize, 'Z'), {std::string(260, 'Z')}},  // no NUL: 260 bytes
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const EditPosition& p : parse_positions(c.bytes)) names.push_back(p.name);
        EXPECT_EQ(names, c.names) << c.bytes.size();
    }
    std::string many;
    // Eighty records are given, yet parsing stops at kPositionRecordsRead of them.
    for (int i = 0; i < 80; ++i) many += record("/f" + std::to_string(i), i);
    EXPECT_EQ(parse_positions(many).size(), kPositionRecordsRead);
}

}  // namespace
}  // namespace vx::editor
