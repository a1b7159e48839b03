// One directory for two panels: a single listing gives each panel its own list (its own
// mask, hidden files and sort, marks of its own), the start of the file loop lists a
// directory both panels show only once, and the listing's status look-ups on several
// threads keep the listing's order and the main thread's signals.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "panels/directory_reader.h"
#include "panels/panel.h"
#include "panels/sort.h"
#include "platform/file_services.h"
#include "shell/file_loop.h"
#include "test_support.h"

namespace vx {
namespace {

using test::TempDir;

struct Settings {
    std::string mask = "*.*";
    SortMode sort = SortMode::name;
    bool show_hidden = true;
};

Panel panel_with(const std::string& path, const Settings& s) {
    Panel p;
    p.path = path;
    p.mask = s.mask;
    return p;
}

ReadOptions options_of(const Settings& s) {
    ReadOptions o;
    o.sort = s.sort;
    o.show_hidden = s.show_hidden;
    return o;
}

void fill(const TempDir& t) {
    t.write("big.txt", std::string(300, 'x'));
    t.write("Small.c", "12");
    t.write("mid.c", std::string(40, 'y'));
    t.write(".hidden", "h");
    std::filesystem::create_directory(t / "sub");
}

struct PairCase {
    const char* name;
    Settings first, second;
};

// Each panel of the pair gets exactly what reading it alone gives.
TEST(SharedRead, EachPanelOfAPairGetsWhatItsOwnReadGives) {
    const std::vector<PairCase> cases{
        {"same settings", {}, {}},
        {"other sort", {}, {.sort = SortMode::size}},
        {"other mask", {}, {.mask = "*.c"}},
        {"hidden files only in the second", {.show_hidden = false}, {}},
        {"everything differs", {.mask = "*.txt|*.c", .sort = SortMode::extension},
         {.sort = SortMode::date, .show_hidden = false}},
    };
    TempDir t;
    fill(t);
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Panel alone1 = panel_with(t.path(), c.first), alone2 = panel_with(t.path(), c.second);
        read_directory(alone1, options_of(c.first));
        read_directory(alone2, options_of(c.second));
        Panel a = panel_with(t.path(), c.first), b = panel_with(t.path(), c.second);
        EXPECT_EQ(read_directory(a, options_of(c.first), b, options_of(c.second)), 0);
        for (const auto& [got, want] : {std::pair{&a, &alone1}, std::pair{&b, &alone2}}) {
            EXPECT_EQ(test::entry_names(*got), test::entry_names(*want));
            EXPECT_EQ(got->entry_count, want->entry_count);
            EXPECT_EQ(got->total_bytes, want->total_bytes);
        }
    }
}

// Marking, re-sorting or removing in one list leaves the other as it was read.
TEST(SharedRead, TheTwoListsAreIndependent) {
    TempDir t;
    fill(t);
    Panel a = panel_with(t.path(), {}), b = panel_with(t.path(), {});
    read_directory(a, {}, b, {});
    const std::vector<std::string> read = test::entry_names(b);
    for (EntryNode& n : a.entries) {
        if (!n.is_parent()) n.marks |= kMarkSelected;
    }
    recount(a);
    resort(a.entries, SortMode::size);
    remove_entry(a, a.entries.size() - 1);
    EXPECT_NE(test::entry_names(a), read);
    EXPECT_EQ(test::entry_names(b), read);
    EXPECT_EQ(b.selected_count, 0);
    EXPECT_TRUE(std::none_of(b.entries.begin(), b.entries.end(),
                             [](const EntryNode& n) { return n.selected(); }));
}

// Counts how often a directory is opened (a listing opens it once).
class OpenCounter {
public:
    explicit OpenCounter(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Closes are watched too: the kernel folds a repeated event into the one before.
        inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpenCounter() { close(fd_); }
    int opens() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return opens_;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // The watched directory itself, not a name inside it.
                if ((e->mask & IN_OPEN) && e->len == 0) ++opens_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
    int opens_ = 0;
};

// Starting with both lists on one directory lists it once; two directories once each.
TEST(SharedRead, StartingTwoListsListsEachDirectoryOnce) {
    TempDir t;
    fill(t);
    const std::string saved_cwd = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    resetSetup();
    setup().preferences.fill(0);
    struct StartCase {
        const char* name;
        std::string second;  // the first list starts in the temporary directory
        int opens, sub_opens;
    };
    for (const StartCase& c : std::vector<StartCase>{{"same directory", t.path(), 1, 0},
                                                     {"other directory", t / "sub", 1, 1}}) {
        SCOPED_TRACE(c.name);
        OpenCounter top(t.path()), sub(t / "sub");
        set_key_wait_hook([&] {
            if (ui.console.pending() == 0) ui.keys("ESC");
        });
        open_file_loop(kLayoutTwoLists, t.path(), c.second);
        set_key_wait_hook({});
        EXPECT_EQ(top.opens(), c.opens);
        EXPECT_EQ(sub.opens(), c.sub_opens);
    }
    std::filesystem::current_path(saved_cwd);
}

// A listing big enough for the helper threads keeps the order of its names and gives
// every name its own status.
TEST(SharedRead, StatusOnSeveralThreadsKeepsOrderAndValues) {
    TempDir t;
    const int files = static_cast<int>(fs::kMinPart) * 4 + 3;
    for (int i = 0; i < files; ++i) t.write("f" + std::to_string(i), std::string(i % 97, 'z'));
    std::filesystem::create_directory(t / "dir");
    std::filesystem::create_symlink("f5", t / "link");
    std::filesystem::create_symlink("missing", t / "dangling");
    const fs::Listing l = fs::list_directory(t.path());
    ASSERT_EQ(l.error, 0);
    std::vector<std::string> listed, by_readdir;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(t.path()))
        by_readdir.push_back(e.path().filename());
    ASSERT_EQ(l.entries.size(), by_readdir.size() + 1);
    EXPECT_EQ(l.entries[0].name, "..");
    for (std::size_t i = 1; i < l.entries.size(); ++i) {
        const fs::DirEntry& e = l.entries[i];
        listed.push_back(e.name);
        if (e.name == "dir") {
            EXPECT_EQ(e.attr & fs::kAttrDirectory, fs::kAttrDirectory);
        } else if (e.name == "link") {
            EXPECT_TRUE(e.is_link);
            EXPECT_EQ(e.size, 5u);
        } else if (e.name == "dangling") {
            EXPECT_TRUE(e.is_link);
            EXPECT_EQ(e.size, 0u);
        } else {
            EXPECT_EQ(e.size, static_cast<std::uint64_t>(std::stoi(e.name.substr(1)) % 97)) << e.name;
        }
    }
    EXPECT_EQ(listed, by_readdir);
}

// Every index is worked on once; parts on helper threads have the asynchronous signals
// blocked (so the handlers run on the main thread) and the fault signals open.
TEST(SharedRead, PartsCoverEverythingAndHelpersBlockSignals) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{10}, fs::kMinPart * 2, fs::kMinPart * 7 + 5}) {
        SCOPED_TRACE(n);
        std::vector<int> seen(n, 0);
        std::mutex m;
        bool helper_ran = false;
        const pthread_t main_thread = pthread_self();
        fs::for_each_part(n, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) ++seen[i];
            if (pthread_equal(pthread_self(), main_thread)) return;
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            const std::lock_guard lock(m);
            helper_ran = true;
            for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGCHLD})
                EXPECT_EQ(sigismember(&mask, sig), 1) << sig;
            for (const int sig : {SIGSEGV, SIGBUS})
                EXPECT_EQ(sigismember(&mask, sig), 0) << sig;
        });
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int k) { return k == 1; }));
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_EQ(helper_ran, n >= fs::kMinPart * 2);
        }
    }
    // The calling thread's own mask is as it was.
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

}  // namespace
}  // namespace vx
