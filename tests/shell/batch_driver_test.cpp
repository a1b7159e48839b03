// The batch driver on the headless screen: the questions before a run, the order and
// paths of the entries it hands to an operation, entries that leave the list, and the
// ways a run ends early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/directory_reader.h"
#include "panels/panel.h"
#include "shell/batch_driver.h"
#include "test_support.h"
#include "../ui/ui_test_support.h"

namespace vx {
namespace {

struct BatchCase {
    const char* name;
    std::vector<std::string> select = {};  // names selected before the run
    std::string answers;              // keys queued for the questions
    BatchStep step = BatchStep::Done; // what every step answers
    bool directories = false;
    std::vector<std::string> seen = {};  // names the operation got, in order
    std::vector<bool> confirm = {};      // the confirm flag it got, per entry
    std::string box = {};                // a text the first question box showed
    int left_selected = -1;           // selected entries afterwards (-1: not checked)
    std::size_t entries_after = 0;    // list length afterwards (0: not checked)
};

void run_batch_case(const BatchCase& c) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"}) dir.write(f, "x\n");
    dir.write("sub/inner", "");
    test::UiScreen ui(80, 25);
    Panel panel;
    panel.path = dir.path();
    ASSERT_EQ(read_directory(panel, ReadOptions{}), 0);
    for (EntryNode& n : panel.entries)
        for (const std::string& s : c.select)
            if (n.name() == s) n.marks |= kMarkSelected;
    recount(panel);

    std::string first_box;
    ui.console.set_dry_handler([&] {
        if (first_box.empty()) first_box = ui.console.screen_text();
        ui.console.push_key(keys::Esc);
    });
    ui.keys(c.answers);
    std::vector<std::string> seen;
    std::vector<bool> confirm;
    std::vector<std::string> progress;
    BatchOperation op;
    op.number = 12;
    op.verb = "Test ";
    op.directories = c.directories;
    op.step = [&](const std::string& path, EntryNode& node, bool conf, const BatchWindows& w) {
        EXPECT_EQ(path, dir.path() + "/" + node.name());
        EXPECT_NE(w.progress, nullptr);
        seen.push_back(node.name());
        confirm.push_back(conf);
        progress.push_back(ui.console.screen_text());
        return c.step;
    };
    run_batch(panel, op);
    EXPECT_EQ(seen, c.seen);
    if (!c.confirm.empty()) {
        EXPECT_EQ(confirm, c.confirm);
    }
    if (!c.box.empty()) {
        EXPECT_NE(first_box.find(c.box), std::string::npos) << first_box;
    }
    if (c.left_selected >= 0) {
        EXPECT_EQ(panel.selected_count, c.left_selected);
    }
    if (c.entries_after > 0) {
        EXPECT_EQ(panel.entries.size(), c.entries_after);
    }
    // The progress row names the entry with its number and the total that take part.
    int total = 0;
    for (const std::string& name : c.select)
        if (c.directories || name != "sub") ++total;
    if (!progress.empty()) {
        EXPECT_NE(progress[0].find("1/" + std::to_string(total) + " : Test "), std::string::npos)
            << progress[0];
    }
}

TEST(BatchDriver, AsksThenRunsEachSelectedEntryInListOrder) {
    const std::vector<BatchCase> cases{
        {.name = "nothing selected: the message and no run",
         .answers = "",
         .box = " No files selected ! "},
        {.name = "Esc at the confirmation question runs nothing",
         .select = {"a.txt", "c.txt"},
         .answers = "",
         .box = " With confirmation ? "},
        {.name = "N runs every selected file without confirming, in list order",
         .select = {"c.txt", "a.txt", "d.txt"},
         .answers = "N",
         .seen = {"a.txt", "c.txt", "d.txt"},
         .confirm = {false, false, false},
         .left_selected = 3},
        {.name = "Y hands the confirm flag on",
         .select = {"b.txt"},
         .answers = "Y",
         .seen = {"b.txt"},
         .confirm = {true}},
        {.name = "directories take part only when the operation says so",
         .select = {"sub", "b.txt"},
         .answers = "N",
         .seen = {"b.txt"}},
        {.name = "removed entries leave the list",
         .select = {"a.txt", "b.txt"},
         .answers = "N",
         .step = BatchStep::Removed,
         .seen = {"a.txt", "b.txt"},
         .left_selected = 0,
         .entries_after = 4},  // "..", sub, c.txt, d.txt
        {.name = "a step that stops ends the run",
         .select = {"a.txt", "b.txt", "c.txt"},
         .answers = "N",
         .step = BatchStep::Stop,
         .seen = {"a.txt"}},
        {.name = "deselected entries lose their mark",
         .select = {"a.txt", "b.txt"},
         .answers = "N",
         .step = BatchStep::Deselect,
         .seen = {"a.txt", "b.txt"},
         .left_selected = 0},
    };
    for (const BatchCase& c : cases) run_batch_case(c);
}

}  // namespace
}  // namespace vx
