// The copy and move engine on real files in temporary directories, with scripted
// answers in place of the questions.
#include "fileops/copy_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileops/copy_dialogs.h"
#include "fileops/short_name.h"
#include "platform/signals.h"
#include "test_support.h"

namespace vx {
namespace {

using test::read_file;
using test::TempDir;

// The engine's result as its kCopy* number.
int code(const OpResult& r) {
    // Tests compare this plain int against the kCopy* constants rather than inspecting the
    // OpResult itself.
    return copy_result_code(r);
}

// The questions answered from a list, every message kept.
struct Script {
    // Consumed front first, one per overwrite question. An answer left over, or a question with
    // none left, shows the engine asked a different number of times than scripted.
    std::deque<Choice> answers;
    // Each question is kept as passed, in order, so tests can count questions and read the paths
    // and stats it carried.
    std::vector<OverwriteQuestion> asked;
    // Each report is turned into its user-visible text by copy_message before it is stored, so
    // tests match on wording.
    std::vector<std::string> messages;
    // Returned for every read-only question. read_only_asked counts those questions, so a test can
    // tell whether a preference kept the question from being asked.
    Choice read_only_answer = Choice::no;
    int read_only_asked = 0;
    // Empty by default, in which case cancel_requested answers false.
    std::function<bool()> cancel;

    // The lambdas capture this, so the Script must outlive any session built from these hooks.
    // Assigning a fresh Script to the same variable keeps its address, which is why the fixture's
    // tests can reset it between cases.
    CopyHooks hooks() {
        CopyHooks h;
        h.ask_overwrite = [this](const OverwriteQuestion& q) {
            asked.push_back(q);
            // Running out of answers fails the test but still answers cancel, so the engine stops
            // instead of copying more than was scripted.
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected overwrite question for " << q.destination;
                return Choice::cancel;
            }
            const Choice c = answers.front();
            answers.pop_front();
            return c;
        };
        h.ask_read_only = [this](const std::string&) {
            ++read_only_asked;
            return read_only_answer;
        };
        h.report = [this](const CopyReport& r) { messages.push_back(copy_message(r)); };
        // The && keeps an unset std::function from being called, which would throw
        // bad_function_call.
        h.cancel_requested = [this] { return cancel && cancel(); };
        return h;
    }
    // rfind with position 0 matches only at the start, so this is a prefix test: said("File open
    // error ") matches that message whatever path follows it.
    bool said(std::string_view start) const {
        for (const auto& m : messages)
            if (m.rfind(start, 0) == 0) return true;
        return false;
    }
};

// Returns the path so a file can be created and named in one expression. A failed open is recorded
// as a test failure, but the path is still returned.
std::string write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

// Sets access and modification time to noon local time on the given day, clear of the hours a
// daylight-saving switch skips or repeats. tm_isdst -1 lets mktime decide daylight saving. For
// example, 2024, 1, 31 becomes tm_year 124 and tm_mon 0.
void set_mtime(const std::string& path, int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const struct timespec t[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    // ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failure here.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// lstat reports a symbolic link itself, not its target, which the S_ISLNK and inode checks below
// rely on.
struct stat lstat_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// Every name in a directory, hidden ones included.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
    }
    // Sorted so tests can compare against a literal vector whatever order readdir gives. A
    // directory that cannot be opened gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
}

// lstat, so a dangling link still counts as existing.
bool fs_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// umask can only be read by setting it, so it is set to 0 and restored at once; for that moment
// the process umask is 0.
mode_t current_umask() {
    const mode_t m = umask(0);
    umask(m);
    return m;
}

// Everything up to the first line feed, and the number of lines.
std::pair<std::string, long> first_line_and_count(const std::string& text) {
    // For example, "a\nb\n" gives {"a", 2}. Text with no line feed makes find return npos, so
    // substr takes the whole text and the count is 0.
    return {text.substr(0, text.find('\n')), std::count(text.begin(), text.end(), '\n')};
}

// The program is shutting down (a SIGTERM arrived) for as long as this lives.
struct ShutdownRequested {
    // The program's handlers are installed before the raise so the SIGTERM reaches them. The
    // destructor resets the flags, so tests that follow see no shutdown.
    ShutdownRequested() {
        signals::install();
        raise(SIGTERM);
    }
    ~ShutdownRequested() { signals::reset_flags_for_tests(); }
};

// Any name containing ".vx-" counts as the engine's hidden temporary file. Only the given
// directory is searched, not its subdirectories.
bool has_temp_file(const std::string& dir) {
    for (const auto& n : names_in(dir))
        if (n.find(".vx-") != std::string::npos) return true;
    return false;
}

// Members are initialised in declaration order, so tmp exists before src and dst are derived from
// it. Each test gets fresh, empty src and dst directories.
struct CopyFixture : ::testing::Test {
    TempDir tmp;
    Script script;
    std::string src = tmp / "src";
    std::string dst = tmp / "dst";
    CopyFixture() {
        mkdir(src.c_str(), 0755);
        mkdir(dst.c_str(), 0755);
    }
    // Every session gets hooks bound to the fixture's script. The default options ask before
    // overwriting, which the answer tests rely on.
    CopySession session(CopyOptions options = {}) { return CopySession(script.hooks(), options); }
};

// ---- The overwrite answers -----------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::vector<Choice> answers;
    const char* expected;  // per file a, b, c: N new, O old
    int result;
};

// Case "skip and no go on": skip at a keeps the old file, yes at b writes the new one, and no at c
// keeps the old one. That gives ONO with kCopyNotCopied, because some files were not copied.
TEST_F(CopyFixture, CopyOverwriteAnswersDecidePerFile) {
    const AnswerCase cases[] = {
        {"all", {Choice::all}, "NNN", kCopyDone},
        {"yes covers one file", {Choice::yes, Choice::no, Choice::yes}, "NON", kCopyDone},
        {"skip and no go on", {Choice::skip, Choice::yes, Choice::no}, "ONO", kCopyNotCopied},
        {"cancel stops", {Choice::cancel}, "OOO", kCopyCancelAnswer},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All three files are rewritten before every case, so each case starts from three old
        // targets.
        for (const char* n : {"a", "b", "c"}) {
            write(src + "/" + n, std::string("new ") + n);
            write(dst + "/" + n, "old");
        }
        // A fresh Script per case drops the questions and messages of the case before.
        script = Script{};
        script.answers.assign(c.answers.begin(), c.answers.end());
        auto s = session();
        EXPECT_EQ(code(s.copy_names(src, {"a", "b", "c"}, dst, kCopyIntoDirectory)), c.result);
        // Every scripted answer must be used and no more asked. In the "all" case one answer must
        // cover b and c as well.
        EXPECT_TRUE(script.answers.empty()) << "answers left over";
        std::string got;
        for (const char* n : {"a", "b", "c"})
            got += read_file(dst + "/" + n) == std::string("new ") + n ? 'N' : 'O';
        EXPECT_EQ(got, c.expected);
        // No hidden temporary file may remain after any answer, cancel included.
        EXPECT_FALSE(has_temp_file(dst));
    }
}

// data (x1 ... x6) copied where x3 is already, newer than the source, and x5, older:
// an answer decides about an existing target only, never about the files still missing
// there, in a tree copy as in a copy of several names.
TEST_F(CopyFixture, CopyAnswersDecideOnlyAboutExistingTargets) {
    struct Case {
        const char* name;
        Choice at_x3, at_x5;
        const char* expected;  // x1 ... x6: N new, O old or missing
        std::size_t asked;
    };
    // x3's target is dated 2099, newer than the fresh source, so only_new keeps it. x5's target is
    // dated 2001, so it is replaced. Once only_new is chosen it decides x5 without a question, so
    // asked is 1; skip, no and yes are asked at both targets.
    const Case cases[] = {
        {"only new", Choice::only_new, Choice::only_new, "NNONNN", 1},
        {"skip", Choice::skip, Choice::skip, "NNONON", 2},
        {"no", Choice::no, Choice::no, "NNONON", 2},
        {"all", Choice::all, Choice::all, "NNNNNN", 1},
        {"yes", Choice::yes, Choice::yes, "NNNNNN", 2},
    };
    const std::vector<std::string> names = {"x1", "x2", "x3", "x4", "x5", "x6"};
    const std::string data = src + "/data";
    mkdir(data.c_str(), 0755);
    for (const std::string& n : names) write(data + "/" + n, "new " + n);
    // Each case runs twice, once as copy_tree of data into dst and once as copy_names into
    // dst/data, and both must give the same files and the same number of questions.
    for (const bool tree : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tree ? "tree, " : "names, ") + c.name);
            const std::string target = dst + "/data";
            // The target is rebuilt per case so files copied in earlier cases don't count as
            // existing targets.
            std::filesystem::remove_all(target);
            mkdir(target.c_str(), 0755);
            write(target + "/x3", "old x3");
            set_mtime(target + "/x3", 2099, 1, 1);
            write(target + "/x5", "old x5");
            set_mtime(target + "/x5", 2001, 1, 1);
            std::size_t asked = 0;
            auto hooks = script.hooks();
            // This replaces Script's question hook, so script.asked stays empty here and the count
            // is kept locally. The answer depends only on which target is asked about.
            hooks.ask_overwrite = [&](const OverwriteQuestion& q) {
                ++asked;
                return q.destination == target + "/x3" ? c.at_x3 : c.at_x5;
            };
            CopySession s(hooks, {});
            if (tree)
                EXPECT_EQ(code(s.copy_tree(data, "*.*", dst, false)), kCopyDone);
            else
                s.copy_names(data, names, target, kCopyIntoDirectory | kCopyRemember);
            std::string got;
            for (const std::string& n : names)
                got += read_file(target + "/" + n) == "new " + n ? 'N' : 'O';
            EXPECT_EQ(got, c.expected);
            EXPECT_EQ(asked, c.asked);
        }
    }
}

TEST_F(CopyFixture, CopyOverwriteQuestionCarriesBothFiles) {
    write(src + "/a", "12345");
    write(dst + "/a", "xy");
    script.answers = {Choice::no};
    auto s = session();
    // The "/./" in the source checks that the question carries the tidied path src/a, not the form
    // passed in. The sizes 5 and 2 are the lengths of the two texts.
    s.copy_file(src + "/./a", dst + "/a", 0);
    ASSERT_EQ(script.asked.size(), 1u);
    const OverwriteQuestion& q = script.asked[0];
    EXPECT_EQ(q.source, src + "/a");
    EXPECT_EQ(q.destination, dst + "/a");
    EXPECT_TRUE(q.source_exists && q.destination_exists);
    EXPECT_EQ(q.source_stat.st_size, 5);
    EXPECT_EQ(q.destination_stat.st_size, 2);
    EXPECT_EQ(q.level, 1);
}

TEST_F(CopyFixture, CopyOnlyNewComparesRealTimes) {
    // As day numbers (years*365 + months*30 + days) 31 January and 1 February are equal;
    // as times 1 February is newer.
    write(src + "/older", "source of 31 January");
    write(dst + "/older", "dest of 1 February");
    set_mtime(src + "/older", 2024, 1, 31);
    set_mtime(dst + "/older", 2024, 2, 1);
    write(src + "/newer", "source of 1 February");
    write(dst + "/newer", "dest of 31 January");
    set_mtime(src + "/newer", 2024, 2, 1);
    set_mtime(dst + "/newer", 2024, 1, 31);
    write(src + "/same", "source, same time");
    write(dst + "/same", "dest, same time");
    set_mtime(src + "/same", 2024, 1, 31);
    set_mtime(dst + "/same", 2024, 1, 31);

    script.answers = {Choice::only_new};  // asked once, then the flag answers
    auto s = session();
    s.copy_names(src, {"older", "newer", "same"}, dst, kCopyIntoDirectory);
    EXPECT_EQ(script.asked.size(), 1u);
    EXPECT_TRUE(s.only_new());
    // only_new replaces only where the source is strictly newer: "newer" is replaced, while
    // "older" and "same" keep their destination text.
    EXPECT_EQ(read_file(dst + "/older"), "dest of 1 February");
    EXPECT_EQ(read_file(dst + "/newer"), "source of 1 February");
    EXPECT_EQ(read_file(dst + "/same"), "dest, same time");
    // Equal times are not older, which is why "same" was kept. When the first members tie, a
    // difference in the second member alone decides.
    EXPECT_FALSE(destination_is_older({100, 5}, {100, 5}));
    EXPECT_TRUE(destination_is_older({100, 4}, {100, 5}));
}

// Files that say they are empty but are not (those of /proc) are copied to their end; an
// empty file stays empty.
TEST_F(CopyFixture, CopyReadsToTheEndWhateverTheSizeSays) {
    // /proc files report a size of 0 yet yield text when read. The copy is compared by first line
    // and line count, not whole text, because values such as the process status can change between
    // the two reads.
    const std::string empty = write(src + "/empty", "");
    for (const std::string& from :
         {std::string("/proc/self/status"), std::string("/proc/cpuinfo"), empty}) {
        SCOPED_TRACE(from);
        const std::string to = dst + "/copy";
        auto s = session();
        EXPECT_EQ(code(s.copy_file(from, to, 0)), kCopyDone);
        const std::string copied = read_file(to);
        // Only the genuinely empty file may give an empty copy.
        EXPECT_EQ(copied.empty(), from == empty);
        EXPECT_EQ(first_line_and_count(copied), first_line_and_count(read_file(from)));
        // Removed so the next source is not an overwrite of an existing target, which would raise
        // a question with no answer scripted.
        unlink(to.c_str());
    }
}

TEST_F(CopyFixture, CopyWithoutConfirmationReplacesAndKeepsTime) {
    write(src + "/a", "fresh");
    write(dst + "/a", "stale");
    // The nanosecond part 123456789 must reach the copy, so sub-second modification time is kept,
    // not only whole seconds.
    const struct timespec t[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    utimensat(AT_FDCWD, (src + "/a").c_str(), t, 0);
    CopyOptions o;
    o.confirm_overwrite = false;
    auto s = session(o);
    EXPECT_EQ(code(s.copy_file(src + "/a", dst + "/a", 0)), kCopyDone);
    // With confirm_overwrite off the overwrite hook is never called.
    EXPECT_TRUE(script.asked.empty());
    EXPECT_EQ(read_file(dst + "/a"), "fresh");
    EXPECT_EQ(lstat_of(dst + "/a").st_mtim.tv_nsec, 123456789);
}

// ---- Read-only targets, as an unprivileged user ---------------------------------------

TEST_F(CopyFixture, CopyReadOnlyDestinationAsksUnlessPreferred) {
    // Opened to 0777 so the lambda run through run_unprivileged can write into these directories.
    chmod(tmp.path().c_str(), 0777);
    chmod(src.c_str(), 0777);
    chmod(dst.c_str(), 0777);
    struct Case {
        bool preference;
        Choice answer;
        bool replaced;
        int asked;
    };
    // Without the preference, the read-only question decides. "no" keeps the old text and gives a
    // destination error with a "File open error" message; "yes" replaces it. With the preference
    // set, nothing is asked and the file is replaced even though the scripted answer is no.
    const Case cases[] = {
        {false, Choice::no, false, 1},
        {false, Choice::yes, true, 1},
        {true, Choice::no, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preference " << c.preference);
        // Every check is folded into the returned bool, which is asserted outside.
        const bool ok = test::run_unprivileged([&] {
            const std::string from = write(src + "/r", "new contents");
            const std::string to = write(dst + "/r", "old");
            // 0444 leaves the target readable but not writable by its owner.
            chmod(to.c_str(), 0444);
            // A local Script, not the fixture's, so each case counts only its own read-only
            // questions.
            Script sc;
            sc.read_only_answer = c.answer;
            CopyOptions o;
            o.confirm_overwrite = false;
            o.overwrite_read_only = c.preference;
            CopySession s(sc.hooks(), o);
            const int r = code(s.copy_file(from, to, 0));
            const bool replaced = read_file(to) == "new contents";
            const bool result_ok =
                c.replaced ? r == kCopyDone
                           : r == kCopyDestinationError && sc.said("File open error " + to);
            // Removed so the next case writes a fresh target.
            unlink(to.c_str());
            return replaced == c.replaced && result_ok && sc.read_only_asked == c.asked;
        });
        EXPECT_TRUE(ok);
    }
}

// ---- Same file, cycles ----------------------------------------------------------------

TEST_F(CopyFixture, CopySameFileThroughAnotherFormOrAHardLink) {
    write(src + "/a", "keep me");
    // b is a hard link to a: both names share one inode, so copying one onto the other must be
    // seen as the same file.
    ASSERT_EQ(link((src + "/a").c_str(), (src + "/b").c_str()), 0);
    const std::string cwd = std::filesystem::current_path();
    // The working directory becomes the temporary directory, so the relative target src/../src/./a
    // names the same file as the absolute source. The old directory is restored at the end.
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    struct Case {
        std::string from, to;
    };
    const Case cases[] = {
        {src + "/a", "src/../src/./a"},
        {src + "/a", src + "/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        script = Script{};
        auto s = session();
        // kCopySameFile must come before any question, and a's content must survive untouched.
        EXPECT_EQ(code(s.copy_file(c.from, c.to, 0)), kCopySameFile);
        EXPECT_TRUE(script.said("Source and Destination are identical !\n"));
        EXPECT_TRUE(script.asked.empty());
        EXPECT_EQ(read_file(src + "/a"), "keep me");
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST_F(CopyFixture, CopyTreeIntoItselfIsRefused) {
    mkdir((tmp / "data").c_str(), 0755);
    mkdir((tmp / "data/foo").c_str(), 0755);
    mkdir((tmp / "data/foo/sub").c_str(), 0755);
    mkdir((tmp / "data/foobar").c_str(), 0755);
    write(tmp / "data/foo/f", "f");
    // alias is a symbolic link to foo, and foobar only shares foo's name prefix.
    symlink("foo", (tmp / "data/alias").c_str());

    auto s = session();
    // Copying foo into its own sub would recurse without end. The engine must refuse with
    // kCopySameFile and leave sub empty.
    EXPECT_EQ(code(s.copy_tree(tmp / "data/foo", "*.*", tmp / "data/foo/sub", false)),
              kCopySameFile);
    EXPECT_TRUE(script.said("Cyclical copy not possibel ! \n"));
    EXPECT_EQ(names_in(tmp / "data/foo/sub").size(), 0u);
    // Through a link to the source the destination is still inside it.
    EXPECT_EQ(code(s.copy_tree(tmp / "data/foo", "*.*", tmp / "data/alias/sub", false)),
              kCopySameFile);
    // A name that merely starts the same is another directory.
    EXPECT_EQ(code(s.copy_tree(tmp / "data/foo", "*.*", tmp / "data/foobar", false)), kCopyDone);
    // The successful copy places foo itself under foobar, so its file lands at data/foobar/foo/f.
    EXPECT_EQ(read_file(tmp / "data/foobar/foo/f"), "f");
}

// ---- Targets that are links -----------------------------------------------------------

TEST_F(CopyFixture, CopyOntoALinkWritesItsTargetAndOntoHardLinksInPlace) {
    write(src + "/a", "new");
    write(dst + "/real", "old");
    // link is a symbolic link to real, and h1 and h2 below are two hard links to one inode.
    symlink("real", (dst + "/link").c_str());
    write(dst + "/h1", "old");
    link((dst + "/h1").c_str(), (dst + "/h2").c_str());
    CopyOptions o;
    o.confirm_overwrite = false;
    auto s = session(o);
    EXPECT_EQ(code(s.copy_file(src + "/a", dst + "/link", 0)), kCopyDone);
    // The link must still be a link after the copy; its target real receives the new text.
    EXPECT_TRUE(S_ISLNK(lstat_of(dst + "/link").st_mode));
    EXPECT_EQ(read_file(dst + "/real"), "new");
    EXPECT_EQ(code(s.copy_file(src + "/a", dst + "/h1", 0)), kCopyDone);
    EXPECT_EQ(read_file(dst + "/h2"), "new");
    // The shared inode afterwards shows h1 was rewritten in place. A new file put in h1's place
    // would get another inode and leave h2 with the old text.
    EXPECT_EQ(lstat_of(dst + "/h1").st_ino, lstat_of(dst + "/h2").st_ino);
    EXPECT_FALSE(has_temp_file(dst));
}

// ---- Failures keep the old destination --------------------------------------------------

TEST_F(CopyFixture, CopyCancelledMidFileKeepsOldDestination) {
    // A 32 MiB source written over a 10-byte target after a yes. The cancel hook answers true at
    // its first call, so the stop must come before the whole file is done.
    const std::string big(32 << 20, 'b');
    write(src + "/big", big);
    write(dst + "/big", "0123456789");
    std::uint64_t done_at_cancel = 0;
    std::uint64_t last_done = 0;
    script.answers = {Choice::yes};
    auto hooks = script.hooks();
    hooks.progress = [&](const CopyProgress& p) { last_done = p.done; };
    hooks.cancel_requested = [&] {
        done_at_cancel = last_done;
        return true;
    };
    CopySession s(hooks, {});
    // kCopyCancelled, as opposed to kCopyCancelAnswer for a question answered with cancel.
    EXPECT_EQ(code(s.copy_file(src + "/big", dst + "/big", 0)), kCopyCancelled);
    EXPECT_TRUE(s.cancelled());
    EXPECT_LT(done_at_cancel, big.size());
    // The target still holds its old ten bytes, and the source keeps its full size.
    EXPECT_EQ(read_file(dst + "/big"), "0123456789");
    EXPECT_EQ(read_file(src + "/big").size(), big.size());
    EXPECT_FALSE(has_temp_file(dst));
}

// A cancel while a large file is copied or moved is seen within one piece of it (a few
// MB); the hidden temporary file goes, the old target and the source stay as they were.
TEST_F(CopyFixture, CopyCancelInsideALargeFileIsSeenAtOnce) {
    // A 64 MiB file. The cancel hook starts answering true once 16 MiB are reported done, and the
    // stop must come before 24 MiB (16 + 8), within one 8 MiB piece.
    constexpr std::uint64_t kSize = 64 << 20, kCancelAt = 16 << 20, kPiece = 8 << 20;
    struct stat shm_st, tmp_st;
    // The move case needs /dev/shm on another device than the temporary directory, so the move has
    // to copy data. Where that does not hold, that case fails outright rather than being skipped.
    const bool other_fs = stat("/dev/shm", &shm_st) == 0 &&
                          stat(tmp.path().c_str(), &tmp_st) == 0 && shm_st.st_dev != tmp_st.st_dev;
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move to another file system" : "copy");
        if (move && !other_fs) {
            ADD_FAILURE() << "/dev/shm is not another file system here";
            continue;
        }
        std::string from_dir = src;
        if (move) {
            from_dir = "/dev/shm/vx-cancel-XXXXXX";
            // mkdtemp replaces the XXXXXX in the string's own buffer, so from_dir names the new
            // directory afterwards.
            ASSERT_NE(mkdtemp(from_dir.data()), nullptr);
        }
        const std::string from = write(from_dir + "/big", std::string(kSize, 'b'));
        write(dst + "/big", "0123456789");
        std::uint64_t last_done = 0, done_at_cancel = 0;
        auto hooks = script.hooks();
        hooks.progress = [&](const CopyProgress& p) { last_done = p.done; };
        hooks.cancel_requested = [&] {
            if (last_done < kCancelAt) return false;
            // Keeps the first progress value at which true was given; later calls leave it alone.
            if (done_at_cancel == 0) done_at_cancel = last_done;
            return true;
        };
        CopyOptions o;
        o.confirm_overwrite = false;
        CopySession s(hooks, o);
        const int r =
            code(move ? s.move_entry(from, dst, true) : s.copy_file(from, dst + "/big", 0));
        EXPECT_EQ(r, kCopyCancelled);
        EXPECT_GE(done_at_cancel, kCancelAt);
        EXPECT_LT(done_at_cancel, kCancelAt + kPiece);
        EXPECT_TRUE(read_file(dst + "/big") == "0123456789");
        // In both cases the source keeps its full size, so a cancelled move neither deletes nor
        // truncates it.
        EXPECT_EQ(lstat_of(from).st_size, static_cast<off_t>(kSize));
        EXPECT_FALSE(has_temp_file(dst));
        if (move) std::filesystem::remove_all(from_dir);
    }
}

// While the program shuts down, a copy asks nothing and tells nothing: it stops, and
// leaves neither a temporary file nor a changed target.
TEST_F(CopyFixture, CopyWhileShuttingDownAsksAndTellsNothing) {
    // a has a namesake at the target and would raise an overwrite question, b has none, and tree
    // is a directory.
    write(src + "/a", "new a");
    write(dst + "/a", "old a");
    write(src + "/b", "new b");
    mkdir((src + "/tree").c_str(), 0755);
    write(src + "/tree/f", "new f");
    // From here to the end of the test the shutdown state is in force.
    ShutdownRequested shutdown;
    auto s = session();
    // Where a question would be needed the result is kCopyCancelAnswer, yet nothing is asked.
    // Where none is needed, as for b, the result is kCopyCancelled.
    EXPECT_EQ(code(s.copy_file(src + "/a", dst + "/a", 0)), kCopyCancelAnswer);
    EXPECT_EQ(code(s.copy_file(src + "/b", dst + "/b", 0)), kCopyCancelled);
    // For the tree, only a result other than done is required.
    EXPECT_NE(code(s.copy_tree(src + "/tree", "*.*", dst, false)), kCopyDone);
    EXPECT_TRUE(s.cancelled());
    EXPECT_TRUE(script.asked.empty());
    // Not even a report of the stop is expected.
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(read_file(dst + "/a"), "old a");
    EXPECT_FALSE(fs_exists(dst + "/b"));
    EXPECT_FALSE(fs_exists(dst + "/tree/f"));
    EXPECT_FALSE(has_temp_file(dst));
}

TEST_F(CopyFixture, CopyWriteFailureKeepsOldDestination) {
    write(src + "/big", std::string(4 << 20, 'b'));
    write(dst + "/big", "0123456789");
    // The copy runs in a forked child, so the file size limit and the ignored signal don't touch
    // the test process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A write past 1 MiB fails with EFBIG instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        // A 1 MiB limit against a 4 MiB source, so writing must fail partway.
        const struct rlimit lim = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
        Script sc;
        CopyOptions o;
        o.confirm_overwrite = false;
        CopySession s(sc.hooks(), o);
        const int r = code(s.copy_file(src + "/big", dst + "/big", 0));
        // _exit skips the child's copy of the test framework's exit handling. The outcome goes
        // back only as exit status 0 or 1.
        _exit(r == kCopyWriteError && sc.said(" Write error ! ") ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The parent then checks on disk that the failure left the target and the source as they were.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(dst + "/big"), "0123456789");
    EXPECT_EQ(read_file(src + "/big").size(), 4u << 20);
    EXPECT_FALSE(has_temp_file(dst));
}

// ---- Names, trees, special files ------------------------------------------------------

TEST_F(CopyFixture, CopyNamesAreNeverPatterns) {
    // As a pattern, a*b would also match axb and [1] would match 1. Copied by name, only the
    // literal file may arrive.
    for (const char* n : {"a*b", "axb", "[1]", "1"}) write(src + "/" + n, n);
    auto s = session();
    EXPECT_EQ(code(s.copy_names(src, {"a*b"}, dst, kCopyIntoDirectory)), kCopyDone);
    EXPECT_EQ(names_in(dst), std::vector<std::string>{"a*b"});
    EXPECT_EQ(code(s.copy_names(src, {"[1]"}, dst, kCopyIntoDirectory)), kCopyDone);
    EXPECT_EQ(names_in(dst), (std::vector<std::string>{"[1]", "a*b"}));
    // A typed mask is a mask.
    const std::string masked = tmp / "masked";
    mkdir(masked.c_str(), 0755);
    // Through copy_mask, a*b matches both a*b and axb. names_in sorts them with '*' before 'x'.
    EXPECT_EQ(code(s.copy_mask(src, "a*b", masked, kCopyIntoDirectory)), kCopyDone);
    EXPECT_EQ(names_in(masked), (std::vector<std::string>{"a*b", "axb"}));
    // A mask matching nothing gives a source error reported as "File open error".
    EXPECT_EQ(code(s.copy_mask(src, "*.zip", masked, kCopyIntoDirectory)), kCopySourceError);
    EXPECT_TRUE(script.said("File open error "));
}

TEST_F(CopyFixture, CopyTreeKeepsHiddenFilesLinksAndFifos) {
    const std::string tree = src + "/tree";
    const std::string outside = tmp / "outside";
    mkdir(tree.c_str(), 0755);
    mkdir((tree + "/sub").c_str(), 0750);
    mkdir(outside.c_str(), 0755);
    write(outside + "/keep", "outside");
    write(tree + "/.hidden", "h");
    write(tree + "/sub/.deep", "d");
    // out points outside the tree. The copy must reproduce the link itself, not the contents of
    // outside.
    symlink(outside.c_str(), (tree + "/out").c_str());
    // A fifo copied by reading it would block; it must be recreated as a fifo.
    ASSERT_EQ(mkfifo((tree + "/pipe").c_str(), 0640), 0);

    auto s = session();
    EXPECT_EQ(code(s.copy_tree(tree, "*.*", dst, false)), kCopyDone);
    const std::string copy = dst + "/tree";
    EXPECT_EQ(names_in(copy), (std::vector<std::string>{".hidden", "out", "pipe", "sub"}));
    EXPECT_EQ(read_file(copy + "/sub/.deep"), "d");
    EXPECT_TRUE(S_ISLNK(lstat_of(copy + "/out").st_mode));
    EXPECT_TRUE(S_ISFIFO(lstat_of(copy + "/pipe").st_mode));
    // sub was made 0750, and the copy keeps those bits as the umask filters them; with umask 077,
    // 0750 & ~077 gives 0700.
    EXPECT_EQ(lstat_of(copy + "/sub").st_mode & 0777, 0750u & ~current_umask());
    // outside still holds only keep, so nothing was written through the link.
    EXPECT_EQ(names_in(outside), std::vector<std::string>{"keep"});

    // Moving the tree moves the link, never what it points to.
    const std::string moved = tmp / "moved";
    mkdir(moved.c_str(), 0755);
    EXPECT_EQ(code(s.move_entry(tree, moved, false)), kCopyDone);
    EXPECT_FALSE(fs_exists(tree));
    // After the move the link is still a link, and what it points to is unchanged.
    EXPECT_TRUE(S_ISLNK(lstat_of(moved + "/tree/out").st_mode));
    EXPECT_EQ(read_file(outside + "/keep"), "outside");
}

TEST_F(CopyFixture, CopySparseFileKeepsItsHoles) {
    // 5 GiB apparent size with only 8 bytes of data. The rest is holes.
    constexpr off_t kSize = 5LL << 30;
    const std::string from = src + "/sparse";
    {
        const int fd = open(from.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kSize), 0);
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        // The tail sits at 5 GiB minus 512 MiB, an offset of 4.5 GiB.
        ASSERT_EQ(pwrite(fd, "tail", 4, kSize - (1 << 29)), 4);
        close(fd);
    }
    CopyOptions o;
    auto s = session(o);
    EXPECT_EQ(code(s.copy_file(from, dst + "/sparse", 0)), kCopyDone);
    const struct stat st = lstat_of(dst + "/sparse");
    EXPECT_EQ(st.st_size, kSize);
    // st_blocks counts 512-byte units. Less than 16 MiB allocated shows the holes were not filled
    // with written zeros, which would take 5 GiB.
    EXPECT_LT(st.st_blocks * 512, 16 << 20);
    const int fd = open((dst + "/sparse").c_str(), O_RDONLY);
    char buf[4];
    // Both pieces must read back at their own offsets, so skipping the holes shifted no data.
    EXPECT_EQ(pread(fd, buf, 4, kSize - (1 << 29)), 4);
    EXPECT_EQ(std::string(buf, 4), "tail");
    EXPECT_EQ(pread(fd, buf, 4, 0), 4);
    EXPECT_EQ(std::string(buf, 4), "head");
    close(fd);
}

// ---- Moves ----------------------------------------------------------------------------

TEST_F(CopyFixture, CopyMoveOntoAnExistingFileAsks) {
    struct Case {
        Choice answer;
        int result;
        const char* target;
        bool source_left;
    };
    // "no" gives kCopyNotCopied and "skip" gives kCopySkipped; both keep the old target and the
    // source. "yes" replaces the target and removes the source.
    const Case cases[] = {
        {Choice::no, kCopyNotCopied, "old", true},
        {Choice::skip, kCopySkipped, "old", true},
        {Choice::yes, kCopyDone, "moved", false},
    };
    for (const Case& c : cases) {
        write(src + "/m", "moved");
        write(dst + "/m", "old");
        script = Script{};
        script.answers = {c.answer};
        auto s = session();
        EXPECT_EQ(code(s.move_entry(src + "/m", dst, false)), c.result);
        EXPECT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(read_file(dst + "/m"), c.target);
        EXPECT_EQ(fs_exists(src + "/m"), c.source_left);
    }

    // A move that fails for another reason says so and leaves the source.
    write(src + "/m", "stays");
    script = Script{};
    auto s = session();
    // tmp/nowhere does not exist, so there is no directory to move into.
    EXPECT_EQ(code(s.move_entry(src + "/m", tmp / "nowhere", false)), kCopySourceError);
    // The message names the source and the intended target nowhere/m. The match stops at "E:", so
    // the error that follows is not pinned.
    EXPECT_TRUE(script.said("MOVE ERROR " + src + "/m -> " + tmp / "nowhere/m" + "\n R:1,E:"));
    EXPECT_EQ(read_file(src + "/m"), "stays");
}

TEST_F(CopyFixture, CopyMoveDirectoryMergesIntoExistingOne) {
    // d exists at both ends. x collides and is replaced after the yes, z exists only at the target
    // and survives, and sub, absent at the target, goes over whole.
    mkdir((src + "/d").c_str(), 0755);
    mkdir((src + "/d/sub").c_str(), 0755);
    write(src + "/d/x", "new x");
    write(src + "/d/sub/y", "y");
    mkdir((dst + "/d").c_str(), 0755);
    write(dst + "/d/x", "old x");
    write(dst + "/d/z", "z");
    // Taken before the move. The same inode afterwards shows sub was renamed, not copied and
    // deleted.
    const ino_t sub_inode = lstat_of(src + "/d/sub").st_ino;
    script.answers = {Choice::yes};
    auto s = session();
    EXPECT_EQ(code(s.move_entry(src + "/d", dst, false)), kCopyDone);
    EXPECT_EQ(read_file(dst + "/d/x"), "new x");
    EXPECT_EQ(read_file(dst + "/d/z"), "z");
    EXPECT_EQ(read_file(dst + "/d/sub/y"), "y");
    EXPECT_EQ(lstat_of(dst + "/d/sub").st_ino, sub_inode);  // moved by one rename
    EXPECT_FALSE(fs_exists(src + "/d"));

    // A directory with no namesake at the target moves whole, by one rename.
    mkdir((src + "/whole").c_str(), 0755);
    write(src + "/whole/f", "f");
    const ino_t whole_inode = lstat_of(src + "/whole").st_ino;
    EXPECT_EQ(code(s.move_entry(src + "/whole", dst, false)), kCopyDone);
    // The same inode shows the whole directory went by one rename.
    EXPECT_EQ(lstat_of(dst + "/whole").st_ino, whole_inode);
    EXPECT_EQ(read_file(dst + "/whole/f"), "f");
}

TEST_F(CopyFixture, CopyMoveAcrossFileSystems) {
    const std::string shm_base = "/dev/shm";
    struct stat a, b;
    // Unlike the cancel test, this test is skipped, not failed, when /dev/shm shares a device with
    // the temporary directory.
    if (stat(shm_base.c_str(), &a) != 0 || stat(tmp.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    std::string shm = shm_base + "/vx-move-XXXXXX";
    ASSERT_NE(mkdtemp(shm.data()), nullptr);
    const std::string outside = tmp / "outside";
    mkdir(outside.c_str(), 0755);
    write(outside + "/keep", "k");
    write(shm + "/file", "across");
    mkdir((shm + "/tree").c_str(), 0755);
    mkdir((shm + "/tree/sub").c_str(), 0755);
    write(shm + "/tree/sub/f", "deep");
    symlink(outside.c_str(), (shm + "/tree/out").c_str());
    write(dst + "/file", "old");

    // One yes for dst/file. The tree has no namesake at dst, so no further answer is scripted.
    script.answers = {Choice::yes};
    auto s = session();
    EXPECT_EQ(code(s.move_entry(shm + "/file", dst, false)), kCopyDone);
    EXPECT_EQ(read_file(dst + "/file"), "across");
    EXPECT_FALSE(fs_exists(shm + "/file"));
    EXPECT_EQ(code(s.move_entry(shm + "/tree", dst, false)), kCopyDone);
    EXPECT_EQ(read_file(dst + "/tree/sub/f"), "deep");
    // The link crosses file systems as a link, and outside's file is left untouched.
    EXPECT_TRUE(S_ISLNK(lstat_of(dst + "/tree/out").st_mode));
    EXPECT_FALSE(fs_exists(shm + "/tree"));
    EXPECT_EQ(read_file(outside + "/keep"), "k");
    // rmdir is enough because both moves emptied the directory.
    rmdir(shm.c_str());
}

// ---- Short names ----------------------------------------------------------------------

TEST(CopyShortName, LongNamesBecomeEightDotThree) {
    // The cases show two ways. A single dot with an extension of up to three characters is kept,
    // as in "with blank.c", whose base becomes with_blank cut to with_bla. Otherwise dots become
    // underscores and the result is split after eight characters: my.file.txt becomes my_file_
    // plus .txt, and abc.defgh becomes abc_defg plus .h.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"VERYLONGNAME.TXT", "VERYLONG.TXT"}, {"my.file.txt", "my_file_.txt"},
        {"LONGFILENAME", "LONGFILE.NAM"},     {"a.b.c", "a_b_c"},
        {"with blank.c", "with_bla.c"},       {"abc.defgh", "abc_defg.h"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(fits_short_name(c.name)) << c.name;
        EXPECT_EQ(short_name(c.name), c.expected) << c.name;
    }
    // Up to eight characters, optionally followed by a dot and up to three more.
    for (const char* fits : {"README", "FILE.TXT", "12345678.123", "a.b"}) {
        EXPECT_TRUE(fits_short_name(fits)) << fits;
    }
    EXPECT_TRUE(short_names_needed(99, kFsKindFat));
    EXPECT_TRUE(short_names_needed(7, kFsKindNetware));
    // With both kinds FAT no short names are needed, while 99 followed by FAT needs them.
    EXPECT_FALSE(short_names_needed(kFsKindFat, kFsKindFat));
    EXPECT_FALSE(short_names_needed(99, 6));  // VFAT holds long names
}

}  // namespace
}  // namespace vx
