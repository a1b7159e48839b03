// The directory reader driven by its own hooks, with no dialog: a cancel hook stops every
// kind of read, nothing is drawn and no key is read meanwhile, and a directory that
// cannot be read gives a failed result with its path and errno.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "panels/directory_reader.h"
#include "panels/panel.h"
#include "test_support.h"

namespace vx {
namespace {

using test::TempDir;

Panel panel_at(const std::string& path) {
    Panel p;
    p.path = path;
    p.mask = "*.*";
    return p;
}

// The options a file panel reads with: were the reader to show its box or ask on Esc by
// itself, these would make it.
constexpr ReadOptions kPanelOptions{.reading_box = true, .ask_on_escape = true};

// A read of `dir` with the hooks; the number of list entries it left.
struct ReadKind {
    const char* what;
    std::function<ReadResult(const std::string& dir, const ReadHooks& hooks, std::size_t& left)>
        read;
    std::size_t left_after_three;  // entries left when the third poll cancels
};

const std::vector<ReadKind>& read_kinds() {
    static const std::vector<ReadKind> kinds = {
        // The listing is taken from its end: three files, then the ".." it always gets.
        {"read",
         [](const std::string& dir, const ReadHooks& hooks, std::size_t& left) {
             Panel p = panel_at(dir);
             const ReadResult r = read_directory(p, kPanelOptions, hooks);
             left = p.entries.size();
             return r;
         },
         4},
        {"read for two panels",
         [](const std::string& dir, const ReadHooks& hooks, std::size_t& left) {
             Panel a = panel_at(dir), b = panel_at(dir);
             ReadOptions by_size = kPanelOptions;
             by_size.sort = SortMode::size;  // a list of its own, not a copy of the first
             const ReadResult r = read_directory(a, kPanelOptions, b, by_size, hooks);
             left = a.entries.size() + b.entries.size();
             return r;
         },
         4 + 4},
        // From a full list: "..", two files, the rest gone as not seen.
        {"refresh",
         [](const std::string& dir, const ReadHooks& hooks, std::size_t& left) {
             Panel p = panel_at(dir);
             read_directory(p, kPanelOptions, ReadHooks{});
             const ReadResult r = refresh_directory(p, kPanelOptions, hooks);
             left = p.entries.size();
             return r;
         },
         3},
        {"source",
         [](const std::string&, const ReadHooks& hooks, std::size_t& left) {
             Panel p;
             int next = 0;
             const ReadResult r = read_from_source(
                 p,
                 [&next](FileEntry& e, bool) {
                     if (next == 20) return 18;
                     e.name = "s" + std::to_string(next++);
                     return 0;
                 },
                 kPanelOptions, hooks);
             left = p.entries.size();
             return r;
         },
         3},
        {"matching",
         [](const std::string& dir, const ReadHooks& hooks, std::size_t& left) {
             EntryList list;
             const ReadResult r = read_matching(list, dir + "/*", 0x37, SortMode::name, hooks);
             left = list.size();
             return r;
         },
         3},
    };
    return kinds;
}

TEST(HeadlessRead, CancelHookStopsTheReadAndNothingIsDrawnOrAsked) {
    TempDir t;
    for (int i = 0; i < 20; ++i) t.write("f" + std::to_string(i), "");
    for (const ReadKind& kind : read_kinds()) {
        SCOPED_TRACE(kind.what);
        test::UiScreen ui;
        ui.keys("ESC y");
        const std::vector<ScreenCell> before = screen().image().cells();
        int polls = 0;
        std::size_t progress = 0;
        bool drawn = false;
        ReadHooks hooks;
        hooks.progress = [&](std::size_t n) { progress = n; };
        hooks.cancel = [&] {
            drawn = drawn || screen().image().cells() != before;
            return ++polls == 3;
        };
        std::size_t left = 0;
        const ReadResult r = kind.read(t.path(), hooks, left);
        EXPECT_EQ(r.status, ReadStatus::cancelled);
        EXPECT_EQ(polls, 3);
        EXPECT_EQ(progress, 3u);
        EXPECT_EQ(left, kind.left_after_three);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(ui.console.pending(), 2u);  // Esc and its answer were never read

        // Without a cancel, the same read runs to its end.
        const ReadResult full = kind.read(t.path(), ReadHooks{}, left);
        EXPECT_EQ(full.status, ReadStatus::ok);
        EXPECT_GT(left, kind.left_after_three);
    }
}

// Every read of a directory that cannot be read fails with that directory and its errno:
// one that does not exist, and one its reader may not list. A look-up of an entry there
// names the entry.
TEST(HeadlessRead, FailureNamesThePathAndItsErrno) {
    TempDir t;
    t.write("closed/f", "x");
    ASSERT_EQ(::chmod((t / "closed").c_str(), 0), 0);
    struct Case {
        std::string dir;
        int error;
    };
    const Case cases[] = {{t / "missing", ENOENT}, {t / "closed", EACCES}};

    EXPECT_TRUE(test::run_unprivileged([&] {
        bool all = true;
        const auto check = [&all](const char* what, const ReadResult& r, const std::string& path,
                                  int error) {
            if (r.status == ReadStatus::failed && r.path == path && r.error == error) return;
            std::fprintf(stderr, "%s %s: status %d path %s errno %d\n", what, path.c_str(),
                         static_cast<int>(r.status), r.path.c_str(), r.error);
            all = false;
        };
        for (const Case& c : cases) {
            Panel p = panel_at(c.dir);
            check("read", read_directory(p, kPanelOptions, ReadHooks{}), c.dir, c.error);
            check("refresh", refresh_directory(p, kPanelOptions, ReadHooks{}), c.dir, c.error);
            EntryList list;
            check("matching", read_matching(list, c.dir + "/*", 0x37, SortMode::name, {}), c.dir,
                  c.error);
            p.entries.push_back(EntryNode{FileEntry{.name = "f"}});
            check("entry", reread_entry(p, p.entries.size() - 1, {}), c.dir + "/f", c.error);
        }
        return all;
    }));
}

}  // namespace
}  // namespace vx
