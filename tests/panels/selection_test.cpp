// Selection of panel entries: the list operations with their counters, toggling one
// entry, and the select, inverse select and deselect commands driven through their form
// and input box on a headless screen.
#include "panels/selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "../ui/ui_test_support.h"
#include "ui/line_editor.h"

namespace vx {
namespace {

// The listing every test starts from: "..", a directory and four files.
const std::map<std::string, std::uint64_t> kSizes = {{"..", 0},   {"src", 4096}, {"a.c", 10},
                                                     {"b.h", 20}, {"x.c", 30},   {"notes", 40}};
// kSizes is a map and so iterates in name order, while this array fixes the listing order. ".."
// sits at index 0 and "src" at 1, and the tests below rely on those positions, for example
// entries[2] being a.c and entries[4] being x.c.
const char* const kOrder[] = {"..", "src", "a.c", "b.h", "x.c", "notes"};

// kSizes.at throws on a name it does not hold, so a misspelt case fails at once. Only ".." and
// "src" get kEntryDirectory; every other entry keeps its default attributes.
EntryNode node(const std::string& name) {
    EntryNode n;
    n.entry.name = name;
    n.entry.size = kSizes.at(name);
    if (name == ".." || name == "src") n.entry.attributes = kEntryDirectory;
    return n;
}

// The listing with the blank-separated names selected and the counters recounted.
Panel panel_with(const std::string& selected) {
    Panel panel;
    for (const char* name : kOrder) panel.entries.push_back(node(name));
    std::istringstream words(selected);
    for (std::string name; words >> name;) {
        for (EntryNode& n : panel.entries) {
            // Marks are set straight on the nodes without touching the counters, which is why
            // recount has to run before the panel is returned.
            if (n.name() == name) n.marks |= kMarkSelected;
        }
    }
    recount(panel);
    return panel;
}

std::string selected_names(const Panel& panel) {
    std::string out;
    for (const EntryNode& n : panel.entries) {
        // Names are joined with single blanks in listing order, so every expected string must
        // follow kOrder, for example "a.c b.h x.c notes".
        if (n.selected()) out += (out.empty() ? "" : " ") + n.name();
    }
    return out;
}

// The counters must describe exactly the expected selection, whatever way they were kept.
void expect_selection(const Panel& panel, const std::string& expected, const std::string& what) {
    EXPECT_EQ(selected_names(panel), expected) << what;
    int count = 0;
    std::uint64_t bytes = 0;
    std::istringstream words(expected);
    // The counters are rebuilt from the expected names: "a.c x.c" gives a count of 2 and 10 + 30 =
    // 40 bytes.
    for (std::string name; words >> name; ++count) bytes += kSizes.at(name);
    EXPECT_EQ(panel.selected_count, count) << what;
    EXPECT_EQ(panel.selected_bytes, bytes) << what;
}

TEST(SelectionTest, ListOperationsKeepTheCounters) {
    struct Case {
        const char* what;
        const char* before;
        std::function<void(Panel&)> op;
        const char* after;
    };
    // Each case starts from `before`, runs `op` and must end at `after`. Per these rows, "*.*"
    // also takes "notes", which has no dot, and "*.C" matches a.c and x.c. Select and invert leave
    // "src" as it was, while deselect and clear_marks drop it.
    const Case cases[] = {
        {"select *.* takes every file, no directory", "",
         [](Panel& p) { select_matching(p, Mask("*.*")); }, "a.c b.h x.c notes"},
        {"select adds to what is selected", "src b.h",
         [](Panel& p) { select_matching(p, Mask("*.C")); }, "src a.c b.h x.c"},
        {"select with an exclusion", "", [](Panel& p) { select_matching(p, Mask("*.c|<x*")); },
         "a.c b.h notes"},
        {"deselect *.* clears directories too", "src a.c x.c",
         [](Panel& p) { deselect_matching(p, Mask("*.*")); }, ""},
        {"deselect by mask", "src a.c b.h", [](Panel& p) { deselect_matching(p, Mask("*.c")); },
         "src b.h"},
        {"invert flips files only", "src a.c", [](Panel& p) { invert_files(p); },
         "src b.h x.c notes"},
        {"clear marks clears directories too", "src a.c", [](Panel& p) { clear_marks(p); }, ""},
    };
    for (const Case& c : cases) {
        Panel panel = panel_with(c.before);
        c.op(panel);
        expect_selection(panel, c.after, c.what);
        // None of the operations adds or removes entries, so all six stay.
        EXPECT_EQ(panel.entry_count, 6) << c.what;
    }
}

TEST(SelectionTest, ClearMarksDropsCompareResultsButKeepsAPlaceholder) {
    Panel panel = panel_with("");
    panel.entries[2].marks = kMarkNewer | kMarkSelected;
    clear_marks(panel);
    // Marks go to zero, so the compare mark kMarkNewer is cleared together with kMarkSelected.
    EXPECT_EQ(panel.entries[2].marks, 0u);

    Panel empty;
    empty.entries.push_back(EntryNode{});
    empty.entries[0].marks = kMarkPlaceholder;
    const std::function<void(Panel&)> ops[] = {
        [](Panel& p) { select_matching(p, Mask("*.*")); },
        [](Panel& p) { invert_files(p); },
        [](Panel& p) { clear_marks(p); },
        [](Panel& p) { EXPECT_FALSE(toggle_selection(p)); },
    };
    // All four operations run one after another on the same panel, so the placeholder must survive
    // each of them in turn.
    for (const auto& op : ops) {
        op(empty);
        EXPECT_TRUE(empty.entries[0].is_placeholder());
        EXPECT_EQ(empty.selected_count, 0);
    }
}

TEST(SelectionTest, ToggleFlipsTheCursorEntryButNeverTheParent) {
    struct Case {
        int cursor;
        bool toggles;
        const char* after;
    };
    // Cursor 0 is "..", so toggling returns false and selects nothing there. A directory such as
    // "src" does toggle.
    const Case cases[] = {{0, false, ""}, {1, true, "src"}, {3, true, "b.h"}};
    for (const Case& c : cases) {
        Panel panel = panel_with("");
        panel.cursor_index = c.cursor;
        EXPECT_EQ(toggle_selection(panel), c.toggles) << c.cursor;
        expect_selection(panel, c.after, "first toggle");
        // The second toggle's result is not checked; in every case, ".." included, it must leave
        // nothing selected.
        toggle_selection(panel);
        expect_selection(panel, "", "second toggle");
    }
}

TEST(SelectionTest, FirstMatchingLooksFromTheGivenPositionOn) {
    const Panel panel = panel_with("");
    // From 0, "*.C" first matches a.c at index 2 and "s*" first matches the directory "src" at 1.
    // From 5, only "notes" remains, which does not match "*.c", so the result is nullopt.
    EXPECT_EQ(first_matching(panel.entries, 0, Mask("*.C")), 2u);
    EXPECT_EQ(first_matching(panel.entries, 3, Mask("*.c")), 4u);
    EXPECT_EQ(first_matching(panel.entries, 0, Mask("s*")), 1u);  // directories count
    EXPECT_EQ(first_matching(panel.entries, 5, Mask("*.c")), std::nullopt);
}

TEST(SelectionTest, FindListsMatchTheFullPath) {
    Panel panel = panel_with("");
    panel.source = entry_list_source();
    // The tree is opaque here: the directory pointers only key the path function.
    char dirs[2] = {};
    auto* lib = reinterpret_cast<TreeNode*>(&dirs[0]);
    auto* root = reinterpret_cast<TreeNode*>(&dirs[1]);
    panel.entries[2].directory = lib;   // a.c
    panel.entries[4].directory = root;  // x.c
    // The path function only compares addresses and never reads through them; any directory other
    // than lib maps to "/".
    const DirectoryPathFn path = [&](const TreeNode& d) {
        return &d == lib ? std::string("/home/u/lib") : std::string("/");
    };
    // Joining with the directory adds no second slash at the root: "/" plus "x.c" gives "/x.c",
    // and "/home/u/lib" plus "a.c" gives "/home/u/lib/a.c".
    EXPECT_EQ(match_subject(panel, panel.entries[2], path), "/home/u/lib/a.c");
    EXPECT_EQ(match_subject(panel, panel.entries[4], path), "/x.c");
    select_matching(panel, Mask("*/lib/*"), path);
    expect_selection(panel, "a.c", "only the file under lib");
}

class SelectionScreenTest : public ::testing::Test {
protected:
    // Line-editor state is reset both before and after each test, so input from one test cannot
    // carry into the next.
    void SetUp() override { resetLineEditorForTests(); }
    void TearDown() override { resetLineEditorForTests(); }
    test::UiScreen ui;
};

enum class Command { Select, Inverse, Deselect };

TEST_F(SelectionScreenTest, CommandsApplyTheirInputs) {
    struct Case {
        Command command;
        bool commander;
        const char* before;
        const char* keys;
        bool done;
        const char* after;
    };
    // `keys` is a blank-separated list of key names queued on the headless console. `commander` is
    // passed as the third argument of the select and inverse commands. For Inverse without it,
    // "*.c" from "src b.h" leaves the files that fail the mask, b.h and notes, and drops src.
    const Case cases[] = {
        // An empty mask is "*.*"; without adding, earlier marks go first.
        {Command::Select, false, "src b.h", "Enter", true, "a.c b.h x.c notes"},
        {Command::Select, false, "b.h", "* . c Enter", true, "a.c x.c"},
        {Command::Select, false, "b.h", "* . c Tab Space Enter", true, "a.c b.h x.c"},
        {Command::Select, true, "b.h", "* . c Enter", true, "a.c b.h x.c"},
        {Command::Select, false, "b.h", "* . c ESC", false, "b.h"},
        // Inverse select: the complement, or taking the passing files away.
        {Command::Inverse, false, "src b.h", "* . c Enter", true, "b.h notes"},
        {Command::Inverse, true, "src a.c b.h", "* . c Enter", true, "src b.h"},
        // Deselect starts from "*.*".
        {Command::Deselect, false, "src a.c b.h", "Enter", true, ""},
        {Command::Deselect, false, "src a.c b.h", "ALT_D * . c Enter", true, "src b.h"},
        {Command::Deselect, false, "src a.c b.h", "ESC", false, "src a.c b.h"},
    };
    for (const Case& c : cases) {
        Panel panel = panel_with(c.before);
        // A fresh SelectMemory per case keeps one case's remembered mask and answer out of the
        // next.
        SelectMemory memory;
        ui.keys(c.keys);
        bool done = false;
        switch (c.command) {
            case Command::Select:
                done = select_group(panel, memory, c.commander);
                break;
            case Command::Inverse:
                done = inverse_select(panel, memory, c.commander);
                break;
            case Command::Deselect:
                done = deselect_group(panel);
                break;
        }
        EXPECT_EQ(done, c.done) << c.keys;
        expect_selection(panel, c.after, c.keys);
        // Every queued key must be consumed, so a case cannot leave keys behind for the one after
        // it.
        EXPECT_EQ(ui.console.pending(), 0u) << c.keys;
    }
}

TEST_F(SelectionScreenTest, SelectFormOffersTheLastMaskAndAnswerAgain) {
    Panel panel = panel_with("");
    panel.x = 20;
    SelectMemory memory;
    // Tab moves to the "Add Selection ?" answer and Space sets it, so the only selection ends up
    // being b.h.
    ui.keys("* . h Tab Space Enter");
    ASSERT_TRUE(select_group(panel, memory, false));
    EXPECT_EQ(memory.mask, "*.h");
    EXPECT_TRUE(memory.add_selection);

    // The form sits at the panel's x + 1, row 10, with the remembered values in the
    // value column (grown from 14 past "Add Selection ?").
    ui.console.set_dry_handler([&] {
        // With panel.x 20, the form starts at column 21, and its values sit 17 columns further on,
        // at 38.
        EXPECT_EQ(ui.console.find_text("Select :"), (CellPos{21, 10}));
        EXPECT_EQ(ui.console.find_text("*.h"), (CellPos{21 + 17, 10}));
        EXPECT_EQ(ui.console.find_text("Add Selection ?"), (CellPos{21, 11}));
        EXPECT_EQ(ui.console.find_text("[YES]"), (CellPos{21 + 17, 11}));
    });
    EXPECT_FALSE(select_group(panel, memory, false));  // a dry queue reads as ESC
    // The selection made by the first call, b.h, is still in place after the cancelled second
    // call.
    expect_selection(panel, "b.h", "unchanged after ESC");
}

TEST_F(SelectionScreenTest, DeselectBoxSitsMidScreenPresetToAllFiles) {
    // a.c is selected beforehand so the test can show that ESC leaves it in place.
    Panel panel = panel_with("a.c");
    panel.x = 10;
    ui.console.set_dry_handler([&] {
        // The box's left frame is at the panel's x + 5 (1-based), 40 columns wide.
        EXPECT_EQ(ui.console.find_text("Deselect : *.*"), (CellPos{15, 25 / 2}));
        // The text starts at column 15, one column inside the left frame at 14, so the right frame
        // of a 40-column box is at 14 + 39 = 53. The row is 25 / 2 = 12.
        EXPECT_EQ(ui.ch(14 + 39, 25 / 2), U'│');
    });
    EXPECT_FALSE(deselect_group(panel));
    expect_selection(panel, "a.c", "unchanged after ESC");
}

}  // namespace
}  // namespace vx
