// The editor's printing: lines as text with CR LF, the block up to its first unmarked
// line, a cancel after a line, and a port that fails.
#include "editor/edit_print.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "editor/edit_buffer.h"
#include "test_support.h"

namespace vx::editor {
namespace {

std::unique_ptr<EditBuffer> buffer_from(const std::string& bytes) {
    auto b = std::make_unique<EditBuffer>();
    b->load_bytes(bytes);
    return b;
}

class EditPrint : public ::testing::Test {
protected:
    test::TempDir tmp;
    std::string sink_path = tmp / "printer";

    std::string print(const EditBuffer& b, std::size_t first, std::size_t last, bool marked_only,
                      LinePrintOutcome expect = LinePrintOutcome::Done, const std::function<bool()>& cancel = nullptr) {
        ::unlink(sink_path.c_str());
        std::unique_ptr<PrintSink> sink = PrintSink::open({sink_path, true});
        EXPECT_TRUE(sink);
        if (!sink) return {};
        EXPECT_EQ(print_lines(*sink, b, first, last, marked_only, cancel).outcome, expect);
        EXPECT_TRUE(sink->close());
        return test::read_file(sink_path);
    }
};

TEST_F(EditPrint, LinesAreWrittenAsShownWithCrLf) {
    struct Case {
        const char* file;
        const char* printed;
    };
    const Case cases[] = {
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"one\r\ntwo", "one\r\ntwo\r\n"},      // the file's own line ends do not matter
        {"\n", "\r\n"},                         // one empty line: one line end
        {"trailing   \n", "trailing\r\n"},      // as the editor shows the line
        {"\xff\xfe bytes\n", "\xff\xfe bytes\r\n"},
    };
    for (const Case& c : cases) {
        auto b = buffer_from(c.file);
        EXPECT_EQ(print(*b, 1, b->line_count() - 1, false), c.printed) << c.file;
    }
    // A kept tab goes out as the tab and its blanks.
    auto tabs = buffer_from("a\tb\n");
    const std::string shown(tabs->text(1));
    EXPECT_EQ(print(*tabs, 1, 1, false), shown + "\r\n");
}

TEST_F(EditPrint, TheBlockStopsAtItsFirstUnmarkedLine) {
    auto b = buffer_from("l1\nl2\nl3\nl4\nl5\n");
    for (std::size_t n : {2, 3, 5}) b->set_flags(n, b->flags(n) | kLineMarked);
    EXPECT_EQ(print(*b, 2, 5, true), "l2\r\nl3\r\n");
    EXPECT_EQ(print(*b, 5, 5, true), "l5\r\n");
    EXPECT_EQ(print(*b, 1, 5, true), "");
}

TEST_F(EditPrint, CancelAndWriteFailuresStopPrinting) {
    auto b = buffer_from("l1\nl2\nl3\n");
    int asked = 0;
    EXPECT_EQ(print(*b, 1, 3, false, LinePrintOutcome::Cancelled, [&] { return ++asked == 2; }), "l1\r\nl2\r\n");

    std::unique_ptr<PrintSink> full = PrintSink::open({"/dev/full", true});
    ASSERT_TRUE(full);
    const LinePrintReport r = print_lines(*full, *b, 1, 3, false, nullptr);
    EXPECT_EQ(r.outcome, LinePrintOutcome::WriteFailed);
    EXPECT_EQ(r.lines, 0u);
}

// Through the program's port: the setting is repaired, the info box comes and goes, and a
// buffer without a block prints nothing at all.
TEST(EditPrintPort, BufferAndBlockThroughThePrinterSetting) {
    test::UiScreen ui;
    test::TempDir tmp;
    const std::string sink = tmp / "lpt1";
    setenv("VORMIX_LPT1", sink.c_str(), 1);
    auto b = buffer_from("a\nb\nc\n");
    setup().printerPort = 0;

    PrintBlock(*b);
    EXPECT_NE(access(sink.c_str(), F_OK), 0);
    EXPECT_EQ(setup().printerPort, 0);

    PrintBuffer(*b);
    EXPECT_EQ(test::read_file(sink), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(setup().printerPort, 1);

    b->block_first = 2;
    b->block_last = 3;
    for (std::size_t n : {2, 3}) b->set_flags(n, b->flags(n) | kLineMarked);
    PrintBlock(*b);
    EXPECT_EQ(test::read_file(sink), "a\r\nb\r\nc\r\nb\r\nc\r\n");  // appended
    EXPECT_FALSE(modalWindowOpen());
    unsetenv("VORMIX_LPT1");
}

}  // namespace
}  // namespace vx::editor
