// The file list model on real directories: reading, the refresh that keeps marks, archive
// members, removing entries, counters and 64-bit sizes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "panels/archive_members.h"
#include "panels/directory_reader.h"
#include "panels/panel.h"
#include "test_support.h"

namespace vx {
namespace {

using test::TempDir;

// Linear search for the first node whose name matches exactly, so case-distinct names such as
// README and Readme are told apart; nullptr when no node has the name.
const EntryNode* find(const Panel& p, const std::string& name) {
    for (const EntryNode& n : p.entries) {
        if (n.entry.name == name) return &n;
    }
    return nullptr;
}

// Every node with that name gets the selected bit. recount then runs so that selected_count and
// selected_bytes follow the marks; without it the counters the tests check would stay stale.
void select(Panel& p, const std::string& name) {
    for (EntryNode& n : p.entries) {
        if (n.entry.name == name) n.marks |= kMarkSelected;
    }
    recount(p);
}

// A panel that is only pointed at a path, with "*.*" as the default mask. Its entries are still
// unread.
Panel panel_at(const std::string& path, std::string mask = "*.*") {
    Panel p;
    p.path = path;
    p.mask = std::move(mask);
    return p;
}

// The root gets no ".." node, and entry_count equals the number of nodes listed.
TEST(FileListRead, RootHasNoParentEntry) {
    Panel p = panel_at("/");
    read_directory(p, {});
    EXPECT_EQ(find(p, ".."), nullptr);
    EXPECT_EQ(p.entry_count, static_cast<int>(p.entries.size()));
}

// ".." comes first, then directories, then files. README comes before Readme, and both stay
// listed. total_bytes counts files only: 5 + 1 + 0 = 6.
TEST(FileListRead, SubdirectoryListsParentDirectoriesFirstAndCaseDistinctNames) {
    TempDir t;
    t.write("Readme", "12345");
    t.write("README", "1");
    t.write("zz.c", "");
    std::filesystem::create_directory(t / "sub");
    Panel p = panel_at(t.path());
    EXPECT_EQ(read_directory(p, {}), 0);
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "sub", "README", "Readme", "zz.c"}));
    EXPECT_EQ(p.entry_count, 5);
    EXPECT_EQ(p.total_bytes, 6u);
    EXPECT_EQ(p.selected_count, 0);
}

// The mask filters files, but ".." is still listed and counted, so entry_count is 1 rather than 0.
TEST(FileListRead, MaskMatchingNothingLeavesExactlyTheParent) {
    TempDir t;
    t.write("a.txt", "x");
    Panel p = panel_at(t.path(), "*.zzz");
    read_directory(p, {});
    EXPECT_EQ(test::entry_names(p), std::vector<std::string>{".."});
    EXPECT_EQ(p.entry_count, 1);
}

// A failed read returns nonzero but still leaves a usable list holding just "..".
TEST(FileListRead, UnreadableDirectoryGivesTheParentAlone) {
    Panel p = panel_at("/nonexistent-vormix-dir");
    EXPECT_NE(read_directory(p, {}), 0);
    EXPECT_EQ(test::entry_names(p), std::vector<std::string>{".."});
    EXPECT_EQ(p.entry_count, 1);
}

// Esc while reading asks " Cancel operation ? ": Yes keeps what was read so far (one
// file, plus the ".." every subdirectory gets), No reads on.
TEST(FileListRead, EscapeAsksWhetherToCancel) {
    struct Case {
        const char* keys;
        std::size_t listed;
    };
    // Each case gives the queued keys and the expected node count: 2 is ".." plus the one file
    // read before Yes; 21 is ".." plus all 20 files.
    for (const Case& c : {Case{"ESC y", 2}, Case{"ESC n", 21}}) {
        TempDir t;
        for (int i = 0; i < 20; ++i) t.write("f" + std::to_string(i), "");
        test::UiScreen ui;
        ui.keys(c.keys);
        Panel p = panel_at(t.path());
        // With reading_box set, the read takes keys from the console. The pending() check below
        // shows that both Esc and the answer were used up.
        read_directory(p, {.reading_box = true});
        EXPECT_EQ(p.entries.size(), c.listed) << c.keys;
        EXPECT_EQ(p.entry_count, static_cast<int>(c.listed)) << c.keys;
        EXPECT_EQ(p.entries[0].entry.name, "..") << c.keys;
        EXPECT_EQ(ui.console.pending(), 0u) << c.keys;  // the question took both keys
    }
}

TEST(FileListRead, FiveGibibyteSparseFileCountsInFull) {
    TempDir t;
    // 5 << 30 is 5368709120, past 32 bits. resize_file makes the file this size without writing
    // data, and the size, the total and the selected bytes must each keep the full value.
    constexpr std::uint64_t kFive = 5ull << 30;
    std::filesystem::resize_file(t.write("big", ""), kFive);
    Panel p = panel_at(t.path());
    read_directory(p, {});
    ASSERT_NE(find(p, "big"), nullptr);
    EXPECT_EQ(find(p, "big")->entry.size, kFive);
    EXPECT_EQ(p.total_bytes, kFive);
    select(p, "big");
    EXPECT_EQ(p.selected_bytes, kFive);
}

// Refresh in size order, with "Same" and "same" as two different files; "small" and
// "Same" are selected before each change.
struct RefreshCase {
    const char* what;
    std::function<void(const TempDir&)> change;
    std::vector<std::string> order;
    int selected_count;
    std::uint64_t selected_bytes;
    std::vector<std::string> selected;
};

TEST(FileListRefresh, KeepsMarksAndBringsTheListInLine) {
    const std::vector<RefreshCase> cases = {
        {"a selected file grew: it moves and counts its new size",
         [](const TempDir& t) { t.write("small", std::string(200, 'x')); },
         {"..", "small", "big", "same", "Same"},
         2,
         205,
         {"small", "Same"}},
        {"a selected file was deleted",
         [](const TempDir& t) { std::filesystem::remove(t / "Same"); },
         {"..", "big", "same", "small"},
         1,
         1,
         {"small"}},
        {"a new file arrives unselected",
         [](const TempDir& t) { t.write("new", std::string(50, 'n')); },
         {"..", "big", "new", "same", "Same", "small"},
         2,
         6,
         {"small", "Same"}},
        {"nothing changed",
         [](const TempDir&) {},
         {"..", "big", "same", "Same", "small"},
         2,
         6,
         {"small", "Same"}},
    };
    // Sizes are small 1, Same 5, same 7 and big 100, so the largest file comes first after "..".
    // The selection starts at small + Same = 6 bytes. When small grows to 200 it moves next to
    // "..", and the selected bytes become 200 + 5 = 205.
    const ReadOptions by_size{.sort = SortMode::size};
    for (const RefreshCase& c : cases) {
        TempDir t;
        t.write("small", "s");
        t.write("Same", "12345");
        t.write("same", "1234567");
        t.write("big", std::string(100, 'b'));
        Panel p = panel_at(t.path());
        read_directory(p, by_size);
        ASSERT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "big", "same", "Same", "small"}));
        select(p, "small");
        select(p, "Same");

        // The files on disk change after selection but before refresh, so refresh_directory must
        // reconcile the old nodes with the new directory contents.
        c.change(t);
        refresh_directory(p, by_size);
        EXPECT_EQ(test::entry_names(p), c.order) << c.what;
        EXPECT_EQ(p.selected_count, c.selected_count) << c.what;
        EXPECT_EQ(p.selected_bytes, c.selected_bytes) << c.what;
        EXPECT_EQ(p.entry_count, static_cast<int>(c.order.size())) << c.what;
        std::vector<std::string> selected;
        for (const EntryNode& n : p.entries) {
            // No node that survives the refresh may keep kMarkStale.
            EXPECT_EQ(n.marks & kMarkStale, 0u) << c.what;
            if (n.selected()) selected.push_back(n.entry.name);
        }
        std::vector<std::string> expected = c.selected;
        // Both lists are sorted so the check ignores where the selected nodes sit in the list.
        std::sort(selected.begin(), selected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected) << c.what;
    }
}

// After a re-sort by marks the list is not in insertion order; a new file still goes
// before the first node the insertion rule puts it before, and the others stay put.
TEST(FileListRefresh, NewEntryWalksAListReSortedByMarks) {
    TempDir t;
    for (const char* name : {"a", "b", "c"}) t.write(name, "");
    Panel p = panel_at(t.path());
    read_directory(p, {});
    select(p, "c");
    resort(p.entries, SortMode::marks);
    // Selecting c and re-sorting by marks moves it ahead of a and b.
    ASSERT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "c", "a", "b"}));
    t.write("bb", "");
    refresh_directory(p, {.sort = SortMode::marks});
    // bb lands right after "..", in front of the selected c. That pushes c to index 2, which the
    // selected() check below confirms.
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "bb", "c", "a", "b"}));
    EXPECT_EQ(p.selected_count, 1);
    EXPECT_TRUE(p.entries[2].selected());
}

// mask carries the archive directory being shown plus a file mask; members are full member paths;
// listed is the expected names.
struct MemberCase {
    const char* what;
    std::string mask;
    std::vector<std::string> members;
    std::vector<std::string> listed;
};

TEST(FileListArchive, MembersOfTheShownDirectoryAndEachSubdirectoryOnce) {
    // In the second case X.C and Y.C under SRC/LIB give a single "LIB" node, and src/C.C and
    // README are not listed. In the third case backslash separators work too: D is listed even
    // though the mask is *.C, while B.H is dropped.
    const std::vector<MemberCase> cases = {
        {"top level", "*.*", {"SRC/A.C", "SRC/B.C", "README"}, {"SRC", "README"}},
        {"inside SRC, deeper members as one directory, other case elsewhere",
         "SRC/*.*",
         {"SRC/A.C", "SRC/LIB/X.C", "src/C.C", "SRC/B.C", "README", "SRC/LIB/Y.C"},
         {"LIB", "A.C", "B.C"}},
        {"file mask inside the directory",
         "SRC\\*.C",
         {"SRC\\A.C", "SRC\\B.H", "SRC\\D\\E.H"},
         {"D", "A.C"}},
    };
    for (const MemberCase& c : cases) {
        Panel p;
        p.source = archive_source();
        p.mask = c.mask;
        for (const std::string& m : c.members) {
            FileEntry e;
            e.name = m;
            e.size = 10;
            insert_archive_member(p, e, SortMode::name);
        }
        EXPECT_EQ(test::entry_names(p), c.listed) << c.what;
        EXPECT_EQ(p.entry_count, static_cast<int>(c.listed.size())) << c.what;
    }
}

// Builds a panel without touching the disk: ".." first, then each file with a size equal to its
// name's length, so the byte counters can be worked out by counting letters.
Panel listed_panel(const std::vector<std::pair<std::string, bool>>& files) {
    Panel p;
    p.entries.push_back(EntryNode{parent_entry()});
    for (const auto& [name, selected] : files) {
        EntryNode n;
        n.entry.name = name;
        n.entry.size = name.size();
        n.marks = selected ? kMarkSelected : 0;
        p.entries.push_back(n);
    }
    recount(p);
    return p;
}

TEST(FileListRemove, RemovingEntriesAdjustsCountersAndTheLastBecomesParent) {
    // aa (2 bytes, selected) and bbb (3 bytes) give a total of 5, with ".." counted in
    // entry_count.
    Panel p = listed_panel({{"aa", true}, {"bbb", false}});
    EXPECT_EQ(p.entry_count, 3);
    EXPECT_EQ(p.total_bytes, 5u);
    EXPECT_EQ(p.selected_count, 1);
    EXPECT_EQ(p.selected_bytes, 2u);

    // remove_entry returns the index the cursor should take: the node that moved into the freed
    // slot, or the predecessor when the last node went.
    EXPECT_EQ(remove_entry(p, 1), 1u);  // the successor takes its place
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "bbb"}));
    EXPECT_EQ(p.selected_count, 0);
    EXPECT_EQ(p.selected_bytes, 0u);
    EXPECT_EQ(p.total_bytes, 3u);
    EXPECT_EQ(remove_entry(p, 1), 0u);  // the last node: the predecessor
    // Removing index 0 when only ".." is left still leaves ".." listed, with entry_count 1.
    EXPECT_EQ(remove_entry(p, 0), 0u);
    EXPECT_EQ(test::entry_names(p), std::vector<std::string>{".."});
    EXPECT_EQ(p.entry_count, 1);
}

TEST(FileListRemove, ShowSelectedAndShowUnselected) {
    const std::vector<std::pair<std::string, bool>> files = {
        {"a", true}, {"bb", false}, {"ccc", true}};
    Panel sel = listed_panel(files);
    // remove_selected drops the selected files and keeps ".." and bb. remove_unselected below
    // keeps a and ccc, whose selected bytes are 1 + 3 = 4.
    remove_selected(sel);
    EXPECT_EQ(test::entry_names(sel), (std::vector<std::string>{"..", "bb"}));
    EXPECT_EQ(sel.entry_count, 2);
    EXPECT_EQ(sel.selected_count, 0);

    Panel unsel = listed_panel(files);
    remove_unselected(unsel);
    EXPECT_EQ(test::entry_names(unsel), (std::vector<std::string>{"..", "a", "ccc"}));
    EXPECT_EQ(unsel.selected_count, 2);
    EXPECT_EQ(unsel.selected_bytes, 4u);
}

TEST(FileListCounters, RecountFollowsTheMarks) {
    Panel p = listed_panel({{"a", false}, {"bb", false}, {"ccc", false}});
    // kMarkNewer alone does not count as selected: only bb and ccc count, giving 2 + 3 = 5 bytes
    // out of a total of 1 + 2 + 3 = 6.
    p.entries[2].marks = kMarkSelected | kMarkNewer;
    p.entries[3].marks = kMarkSelected;
    p.entries[1].marks = kMarkNewer;
    recount(p);
    EXPECT_EQ(p.entry_count, 4);
    EXPECT_EQ(p.total_bytes, 6u);
    EXPECT_EQ(p.selected_count, 2);
    EXPECT_EQ(p.selected_bytes, 5u);
    // Counting from index 3 covers only ccc, so entry_count becomes 1 and selected_bytes becomes
    // 3.
    recount(p, 3);
    EXPECT_EQ(p.entry_count, 1);
    EXPECT_EQ(p.selected_bytes, 3u);
}

TEST(FileListSource, EntriesFromASourceAndItsEmptyEndings) {
    const std::vector<std::string> given = {"b", "a", "dir"};
    Panel p;
    std::size_t next = 0;
    // The source is restarted when again is false. It returns 0 for each entry and 18 once the
    // three names are used up. The result lists the directory first, then a and b, with no ".."
    // added.
    read_from_source(p,
                     [&](FileEntry& e, bool again) {
                         if (!again) next = 0;
                         if (next == given.size()) return 18;
                         e.name = given[next];
                         e.attributes = given[next] == "dir" ? kEntryDirectory : 0;
                         e.size = 1;
                         ++next;
                         return 0;
                     },
                     {});
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"dir", "a", "b"}));
    EXPECT_EQ(p.entry_count, 3);

    // A source that ends at once with code 2 leaves a single blank placeholder node.
    read_from_source(p, [](FileEntry&, bool) { return 2; }, {});
    EXPECT_EQ(test::entry_names(p), std::vector<std::string>{" "});
    EXPECT_TRUE(p.entries[0].is_placeholder());

    // Here the only entry is filtered out by the mask before the source ends with 18. The list
    // then shows the code as "Error:  18", and entry_count is 0.
    p.mask = "*.zzz";
    next = 0;
    read_from_source(p,
                     [&](FileEntry& e, bool again) {
                         if (again) return 18;
                         e.name = "a.txt";
                         return 0;
                     },
                     {});
    EXPECT_EQ(test::entry_names(p), std::vector<std::string>{"Error:  18"});
    EXPECT_EQ(p.entry_count, 0);
}

TEST(FileListRestat, RereadsSizeAndKeepsNameAndMarks) {
    TempDir t;
    t.write("f", "12");
    Panel p = panel_at(t.path());
    read_directory(p, {});
    select(p, "f");
    // The file grows to 6 bytes on disk while the panel still holds its old size of 2.
    t.write("f", "123456");
    ASSERT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "f"}));
    // restat_entry rereads only node 1. Its name and selection stay, and total_bytes and
    // selected_bytes take the new size.
    EXPECT_EQ(restat_entry(p, 1), 0);
    EXPECT_EQ(p.entries[1].entry.size, 6u);
    EXPECT_TRUE(p.entries[1].selected());
    EXPECT_EQ(p.total_bytes, 6u);
    EXPECT_EQ(p.selected_bytes, 6u);
}

TEST(FileListMatching, ListsWhatMatchesTheLastComponent) {
    TempDir t;
    t.write("a.c", "");
    t.write("b.h", "");
    std::filesystem::create_directory(t / "d");
    EntryList list;
    // Only the last component is a mask. Directory d and ".." are listed even though they do not
    // match *.c, and b.h is dropped.
    EXPECT_TRUE(read_matching(list, t / "*.c", 0x37, SortMode::name));
    std::vector<std::string> got;
    for (const EntryNode& n : list) got.push_back(n.entry.name);
    EXPECT_EQ(got, (std::vector<std::string>{"..", "d", "a.c"}));
    // A path that does not exist returns false and leaves one placeholder node rather than an
    // empty list.
    EXPECT_FALSE(read_matching(list, t.path() + "/nothere/*.c", 0x37, SortMode::name));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].is_placeholder());
}

TEST(FileListPaths, MaskAndCursorPaths) {
    Panel p = listed_panel({{"x", false}});
    p.path = "/";
    // At the root the mask joins without a doubled slash; elsewhere a "/" is inserted between path
    // and mask.
    build_mask_path(p);
    EXPECT_EQ(p.mask_path, "/*.*");
    p.path = "/home/u";
    p.cursor_index = 1;
    build_mask_path(p);
    EXPECT_EQ(p.mask_path, "/home/u/*.*");
    EXPECT_EQ(build_cursor_path(p), "/home/u/x");
    // x at index 1 is unselected, so it is the first unselected node found from there.
    // step_forward from index 0 reports one step because index 1 is the last node.
    EXPECT_EQ(first_unselected(p.entries, 1), std::optional<std::size_t>(1));
    EXPECT_EQ(step_forward(p.entries, 0, 5).steps, 1u);
    EXPECT_EQ(step_back(p.entries, 1, 5).index, 0u);
}

}  // namespace
}  // namespace vx
