// The six sort orders: one table per mode for building a list in insertion order and
// for re-sorting, and a randomized check that sorting a list once gives exactly the
// order that inserting its entries one by one gives.
#include "panels/sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vx {
namespace {

// One entry as a test row writes it, with brace initialization filling fields in declaration order
// and defaulting the rest, so {"b", false, 10} is a file of size 10 whose date, time and marks are
// zero, and {"zdir", true} is a directory.
struct Item {
    std::string name;
    bool dir = false;
    std::uint64_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    // Copied onto the EntryNode, not the FileEntry, so it is only present in lists built by
    // make_list and not in lists filled through sorted_insert.
    std::uint32_t marks = 0;
};

// Builds the list in the given arrival order without sorting, so every test controls where each
// entry starts; directories get kEntryDirectory and everything else kEntryArchive as attributes.
EntryList make_list(const std::vector<Item>& items) {
    EntryList list;
    for (const Item& i : items) {
        EntryNode n;
        n.entry.name = i.name;
        n.entry.attributes = i.dir ? kEntryDirectory : kEntryArchive;
        n.entry.size = i.size;
        n.entry.date = i.date;
        n.entry.time = i.time;
        n.marks = i.marks;
        list.push_back(n);
    }
    return list;
}

// Reduces a list to its names so that EXPECT_EQ prints the whole order when the two differ.
std::vector<std::string> names(const EntryList& list) {
    std::vector<std::string> out;
    for (const EntryNode& n : list) out.push_back(n.entry.name);
    return out;
}

// One table row: a label printed on failure, the mode, the entries in arrival order and the names
// expected after sorting.
struct OrderCase {
    const char* what;
    SortMode mode;
    std::vector<Item> arrival;
    std::vector<std::string> expected;
};

// Dates: 0x5A21 is 2025-01-01, 0x5A22 the day after; times are DOS time words.
const std::vector<OrderCase> kInsertionCases = {
    {"name: case-insensitive, equal-ignoring-case by bytes, directories first",
     SortMode::name,
     {{"b.txt"}, {"zdir", true}, {"B.txt"}, {"a"}, {"..", true}, {"Adir", true}},
     {"..", "Adir", "zdir", "a", "B.txt", "b.txt"}},
    {"size: largest first, equal sizes by name",
     SortMode::size,
     {{"b", false, 10}, {"a", false, 20}, {"c", false, 20}, {"big", true, 999}},
     {"big", "a", "c", "b"}},
    {"date: newest day first, the later time first on the same day",
     SortMode::date,
     {{"early", false, 0, 0x5A21, 0x5000},
      {"late", false, 0, 0x5A21, 0x6000},
      {"next_day", false, 0, 0x5A22, 0x0000},
      {"also_late", false, 0, 0x5A21, 0x6000}},
     {"next_day", "also_late", "late", "early"}},
    {"extension: by everything from the first dot, names without one last",
     SortMode::extension,
     {{"README"}, {"x.tar.gz"}, {"y.txt"}, {"Makefile"}, {"b.c"}, {"a.C"}, {"z.tar"}},
     {"a.C", "b.c", "z.tar", "x.tar.gz", "y.txt", "Makefile", "README"}},
    {"marks: inserting ignores the marks and goes by name",
     SortMode::marks,
     {{"b", false, 0, 0, 0, 1}, {"a"}, {"c", false, 0, 0, 0, 1}},
     {"a", "b", "c"}},
    {"unsorted: directories by name and first, files as listed",
     SortMode::unsorted,
     {{"zeta"}, {"D2", true}, {"alpha"}, {"D1", true}, {"mid"}},
     {"D1", "D2", "zeta", "alpha", "mid"}},
};

// Each row is checked twice, by sort_as_inserted on the whole list and by sorted_insert into an
// empty list one entry at a time, and both must give the same names, so the two paths are held to
// one ordering.
TEST(SortInsertion, EachModeOrdersAsInserting) {
    for (const OrderCase& c : kInsertionCases) {
        EntryList built = make_list(c.arrival);
        sort_as_inserted(built, c.mode);
        EXPECT_EQ(names(built), c.expected) << c.what;

        EntryList walked;
        // Only the entry is passed, so the walked list never carries the marks make_list set,
        // which is why the marks row expects plain name order.
        for (const EntryNode& n : make_list(c.arrival)) sorted_insert(walked, n.entry, c.mode);
        EXPECT_EQ(names(walked), c.expected) << c.what << " (one by one)";
    }
}

// Resorting keeps rules that inserting does not: directories sort among themselves by size in size
// mode and keep arrival order in unsorted mode (dz stays before da), names without an extension
// keep arrival order (zz before aa), and equal date and time fall back to name (a before b). In
// marks mode d, with the largest marks value, comes first, b and c tie and go by name, and a
// without marks is last.
const std::vector<OrderCase> kResortCases = {
    {"name", SortMode::name, {{"b"}, {"Zd", true}, {"A"}, {"ad", true}}, {"ad", "Zd", "A", "b"}},
    {"size orders directories by their sizes too",
     SortMode::size,
     {{"small", false, 1}, {"d_small", true, 5}, {"big", false, 90}, {"d_big", true, 50}},
     {"d_big", "d_small", "big", "small"}},
    {"date: newest first, then time, then name",
     SortMode::date,
     {{"b", false, 0, 0x5A21, 1},
      {"a", false, 0, 0x5A21, 1},
      {"c", false, 0, 0x5A22, 0},
      {"d", false, 0, 0x5A21, 7}},
     {"c", "d", "a", "b"}},
    {"extension: names without one keep their order",
     SortMode::extension,
     {{"zz"}, {"q.h"}, {"aa"}, {"p.c"}, {"r.c"}},
     {"p.c", "r.c", "q.h", "zz", "aa"}},
    {"marks: higher marks first, then name",
     SortMode::marks,
     {{"a"}, {"c", false, 0, 0, 0, 1}, {"b", false, 0, 0, 0, 1}, {"d", false, 0, 0, 0, 0x2001}},
     {"d", "b", "c", "a"}},
    {"unsorted: only directories move before files",
     SortMode::unsorted,
     {{"f2"}, {"dz", true}, {"f1"}, {"da", true}},
     {"dz", "da", "f2", "f1"}},
};

// Each row is resorted in place from its arrival order; there is no one-by-one counterpart for
// resort, and the randomized test below compares it with resort_before instead.
TEST(SortResort, EachModeReordersTheWholeList) {
    for (const OrderCase& c : kResortCases) {
        EntryList list = make_list(c.arrival);
        resort(list, c.mode);
        EXPECT_EQ(names(list), c.expected) << c.what;
    }
}

// "a" arrives second and selected; after resorting by name it must be at index 0 and still
// selected while "b" is not, so whole nodes move and their marks travel with them.
TEST(SortResort, MarksTravelWithTheirEntries) {
    EntryList list = make_list({{"b", false, 1}, {"a", false, 2, 0, 0, kMarkSelected}});
    resort(list, SortMode::name);
    ASSERT_EQ(names(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(list[0].selected());
    EXPECT_FALSE(list[1].selected());
}

// The list holds only a nameless directory node marked kMarkPlaceholder; inserting a file returns
// index 0 and leaves exactly one element, named "file" with marks zero, so the placeholder slot is
// overwritten instead of a second element being added.
TEST(SortInsertion, TrailingPlaceholderDirectoryIsReused) {
    EntryList list = make_list({{"", true, 0, 0, 0, kMarkPlaceholder}});
    const std::size_t at = sorted_insert(list, make_list({{"file"}})[0].entry, SortMode::name);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"file"}));
    EXPECT_EQ(list[0].marks, 0u);
}

// compare_names gives a sign like strcmp: case is ignored first, so "apple" precedes "Banana", and
// only names equal ignoring case are decided by bytes, where "README" precedes "Readme" because
// 'E' (0x45) is below 'e' (0x65). extension_of starts at the first dot, so "x.tar.gz" gives
// ".tar.gz".
TEST(SortNames, CaseInsensitiveWithExactTieBreak) {
    EXPECT_LT(compare_names("apple", "Banana"), 0);
    EXPECT_LT(compare_names("README", "Readme"), 0);
    EXPECT_EQ(compare_names("same", "same"), 0);
    EXPECT_LT(compare_names("z", "\xc3\xa4"), 0);  // bytes above 0x7F compare unsigned
    EXPECT_EQ(extension_of("x.tar.gz"), ".tar.gz");
    EXPECT_EQ(extension_of("Makefile"), "");
}

// Random lists with many ties: names sharing long prefixes and case variants, a few
// sizes, dates and times, some directories and marks.
std::vector<Item> random_items(std::mt19937& rng) {
    // The stems mix case variants, shared prefixes, names with several dots, "..", a leading dot
    // and names without one, so every mode meets ties; the digit 0 to 2 appended below makes
    // duplicate full names common.
    static const std::vector<std::string> stems = {"a",
                                                   "A",
                                                   "b",
                                                   "ab",
                                                   "aB",
                                                   "x.c",
                                                   "X.C",
                                                   "y.tar.gz",
                                                   "z",
                                                   "..",
                                                   "k.h",
                                                   "K",
                                                   "read.me",
                                                   ".hidden",
                                                   "longprefix_same",
                                                   "LONGPREFIX_SAME.c"};
    std::vector<Item> items;
    // rng() % 60 is 0 to 59, so each list holds 1 to 60 entries and is never empty.
    const int count = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) {
        Item it;
        it.name = stems[rng() % stems.size()] + std::to_string(rng() % 3);
        // The narrow ranges force ties in every key: about a quarter are directories, sizes are 0
        // to 3, dates one of three days from 0x5A21, times 0 to 2, and about a third are selected.
        it.dir = rng() % 4 == 0;
        it.size = rng() % 4;
        it.date = static_cast<std::uint16_t>(0x5A21 + rng() % 3);
        it.time = static_cast<std::uint16_t>(rng() % 3);
        it.marks = rng() % 3 == 0 ? kMarkSelected : 0;
        items.push_back(it);
    }
    return items;
}

::testing::AssertionResult same_order(const EntryList& a, const EntryList& b) {
    // Entries are compared on name, size, date, time and attributes rather than name alone,
    // because duplicate names are common and name alone would hide two different entries trading
    // places; marks are left out because the walked list never has them.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i) {
        const FileEntry& x = a[i].entry;
        const FileEntry& y = b[i].entry;
        if (x.name != y.name || x.size != y.size || x.date != y.date || x.time != y.time ||
            x.attributes != y.attributes) {
            return ::testing::AssertionFailure()
                   << "position " << i << ": " << x.name << " vs " << y.name;
        }
    }
    return ::testing::AssertionSuccess();
}

// Sorting once must give exactly what inserting one by one gives, ties and all.
TEST(SortInsertion, StableSortEqualsOneByOneInsertionRandomized) {
    // A fixed seed makes a failing round repeat; each of the integers 0 to 5 is cast to SortMode,
    // and with 40 rounds each that is 240 random lists.
    std::mt19937 rng(20261213);
    for (int mode = 0; mode <= 5; ++mode) {
        const auto sort_mode = static_cast<SortMode>(mode);
        for (int round = 0; round < 40; ++round) {
            const std::vector<Item> items = random_items(rng);
            EntryList sorted = make_list(items);
            sort_as_inserted(sorted, sort_mode);
            EntryList walked;
            for (const EntryNode& n : make_list(items)) sorted_insert(walked, n.entry, sort_mode);
            // ASSERT ends the test at the first differing list, and the message names the mode and
            // round needed to reproduce it with the same seed.
            ASSERT_TRUE(same_order(sorted, walked)) << "mode " << mode << " round " << round;
        }
    }
}

// Re-sorting must give what exchanging neighbours that are out of order until none are
// gives.
TEST(SortResort, EqualsExchangingNeighboursRandomized) {
    std::mt19937 rng(4711);
    for (int mode = 0; mode <= 5; ++mode) {
        const auto sort_mode = static_cast<SortMode>(mode);
        for (int round = 0; round < 40; ++round) {
            const std::vector<Item> items = random_items(rng);
            EntryList fast = make_list(items);
            resort(fast, sort_mode);
            EntryList slow = make_list(items);
            // A bubble sort driven by resort_before: each pass swaps every neighbour pair whose
            // later element should come first, and passes repeat until one swaps nothing. As long
            // as resort_before is false for equal entries, equal entries never pass each other, so
            // this order is stable, and matching it requires resort to be stable and to use the
            // same comparison.
            for (bool swapped = true; swapped;) {
                swapped = false;
                for (std::size_t i = 1; i < slow.size(); ++i) {
                    if (!resort_before(slow[i], slow[i - 1], sort_mode)) continue;
                    std::swap(slow[i], slow[i - 1]);
                    swapped = true;
                }
            }
            ASSERT_TRUE(same_order(fast, slow)) << "mode " << mode << " round " << round;
        }
    }
}

}  // namespace
}  // namespace vx
