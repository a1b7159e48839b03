// The engines without a screen: a failing copy, move, delete, rename or directory
// creation returns what failed, at which step, on which path and with which errno, and
// the copy engine hands the same result to its reporter; the copy dialog words each
// report as the user sees it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileops/copy_dialogs.h"
#include "fileops/copy_engine.h"
#include "fileops/delete_tree.h"
#include "fileops/path_check.h"
#include "fileops/rename.h"
#include "test_support.h"

namespace vx {
namespace {

// Owner given to the work directory when running as root, so the unprivileged child can create
// files in it.
constexpr uid_t kNobody = 65534;

// The four fields of an OpResult that a case expects.
struct Expected {
    OpStatus status;
    OpStep step;
    std::string path;
    int error;
};

// Compares a result; in a child process (where gtest cannot report) the mismatch is
// printed and the comparison's answer returned.
bool matches(const char* what, const OpResult& r, const Expected& e) {
    // All four fields must agree, so the right step with the wrong errno still fails.
    const bool same =
        r.status == e.status && r.step == e.step && r.path == e.path && r.error == e.error;
    if (!same) {
        // strerror adds the text of the actual errno to the diagnosis.
        std::fprintf(stderr,
                     "%s: status %d step %d path '%s' errno %d (%s), expected %d %d '%s' %d\n",
                     what, static_cast<int>(r.status), static_cast<int>(r.step), r.path.c_str(),
                     r.error, std::strerror(r.error), static_cast<int>(e.status),
                     static_cast<int>(e.step), e.path.c_str(), e.error);
    }
    return same;
}

// A copy session whose reporter keeps every report.
struct Recorder {
    // Every report the session hands to its hook, in order.
    std::vector<CopyReport> reports;
    CopyHooks hooks() {
        CopyHooks h;
        // The hook captures this, so the Recorder must outlive any session holding these hooks;
        // each rec here is declared before its session.
        h.report = [this](const CopyReport& r) { reports.push_back(r); };
        return h;
    }
};

TEST(EngineResults, FailedCopiesAndMovesSayWhereAndWhy) {
    test::TempDir tmp;
    const std::string src = tmp.write("src/a", "data");
    tmp.write("dst/a/inside", "a directory where the copy would go");
    struct Case {
        const char* name;
        std::string from, to;
        bool move;
        Expected expected;
    };
    // "src/../src/a" spells the source differently, and same_file names the source with no errno;
    // the failed move names its source with ENOENT, as the target's directory does not exist.
    const Case cases[] = {
        {"missing source",
         tmp / "src/none",
         tmp / "dst/x",
         false,
         {OpStatus::failed, OpStep::check_source, tmp / "src/none", ENOENT}},
        {"target is a directory",
         src,
         tmp / "dst/a",
         false,
         {OpStatus::failed, OpStep::create_target, tmp / "dst/a", EISDIR}},
        {"target is the source",
         src,
         tmp / "src/../src/a",
         false,
         {OpStatus::failed, OpStep::same_file, src, 0}},
        {"move into a missing directory",
         src,
         tmp / "nowhere",
         true,
         {OpStatus::failed, OpStep::move, src, ENOENT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        CopySession s(rec.hooks(), {});
        const OpResult r =
            c.move ? s.move_entry(c.from, c.to, false) : s.copy_file(c.from, c.to, 0);
        EXPECT_TRUE(matches(c.name, r, c.expected));
        // Each failed operation sends exactly one report, carrying the same result as the return
        // value.
        ASSERT_EQ(rec.reports.size(), 1u);
        EXPECT_TRUE(matches("reported", rec.reports[0].result, c.expected));
        EXPECT_EQ(rec.reports[0].move, c.move);
    }
    // No case altered the source, the failed move included.
    EXPECT_EQ(test::read_file(src), "data");
}

// As an unprivileged user in a directory it may not write: each engine fails at its own
// step with EACCES and names the path it could not change; nothing is changed.
TEST(EngineResults, PermissionFailuresNameThePath) {
    test::TempDir tmp;
    const std::string work = tmp / "work";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    // Only root needs to hand the directory over; otherwise the caller already owns it.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(work.c_str(), kNobody, kNobody), 0);
    }
    const std::string locked = work + "/locked";
    EXPECT_TRUE(test::run_unprivileged([&] {
        const std::string source = work + "/source";
        if (std::FILE* f = std::fopen(source.c_str(), "w")) {
            std::fputs("s", f);
            std::fclose(f);
        }
        const std::string inner = locked + "/f";
        if (mkdir(locked.c_str(), 0755) != 0) return false;
        if (std::FILE* f = std::fopen(inner.c_str(), "w")) std::fclose(f);
        // Locked only after f exists, so there is something to delete and rename.
        if (chmod(locked.c_str(), 0555) != 0) return false;

        Recorder rec;
        CopySession copy(rec.hooks(), {});
        const bool copied =
            matches("copy", copy.copy_file(source, locked + "/new", 0),
                    {OpStatus::failed, OpStep::create_target, locked + "/new", EACCES});
        const bool reported =
            rec.reports.size() == 1 && rec.reports[0].result.path == locked + "/new";

        std::vector<std::string> failed_paths;
        DeleteHooks hooks;
        hooks.delete_read_only = true;
        hooks.failed = [&](DeleteFailure, const std::string& path, int) {
            failed_paths.push_back(path);
        };
        TreeDelete del(std::move(hooks));
        // The first failure is the result; the directory above it fails after it.
        const bool deleted = matches("delete", del.remove_tree(locked),
                                     {OpStatus::failed, OpStep::remove, inner, EACCES}) &&
                             failed_paths.size() == 2 && failed_paths[1] == locked;

        // A refused rename names its source path, inner, not the target.
        const bool renamed = matches("rename", rename_no_replace(inner, locked + "/g"),
                                     {OpStatus::failed, OpStep::rename, inner, EACCES});
        const bool made =
            matches("make directory", create_directory_path(locked + "/a/b"),
                    {OpStatus::failed, OpStep::make_directory, locked + "/a", EACCES});

        struct stat st {};
        // inner is still there and no copy target appeared.
        const bool kept =
            lstat(inner.c_str(), &st) == 0 && access((locked + "/new").c_str(), F_OK) != 0;
        // Restored so the temporary directory can be removed afterwards.
        chmod(locked.c_str(), 0755);
        return copied && reported && deleted && renamed && made && kept;
    }));
}

TEST(EngineResults, CancelledDeleteSaysSo) {
    test::TempDir tmp;
    tmp.write("tree/a", "a");
    tmp.write("tree/b", "b");
    DeleteHooks hooks;
    // Cancel answers true at the first check, so the result is cancelled at cancel_check, naming
    // the tree's top with no errno, and nothing is removed.
    hooks.cancel = [] { return true; };
    TreeDelete del(std::move(hooks));
    EXPECT_TRUE(matches("delete", del.remove_tree(tmp / "tree"),
                        {OpStatus::cancelled, OpStep::cancel_check, tmp / "tree", 0}));
    EXPECT_TRUE(del.counts().cancelled);
    EXPECT_EQ(test::read_file(tmp / "tree/a"), "a");
}

// Builds a report from a failure result plus source, target, partial and move; the defaults let
// each case give only what its wording uses.
CopyReport failed(OpStep step, const char* path, int error = 0, const char* source = "",
                  const char* target = "", bool partial = false, bool move = false) {
    return {OpResult::failure(step, path, error), source, target, partial, move};
}

// Each report of the engine in the words the user sees.
TEST(EngineResults, CopyReportsAreWordedAsShown) {
    CopyReport cancelled = failed(OpStep::none, "/d/a", 0, "", "/d/a", true);
    // The result becomes a cancel while partial and the target stay, so the message only warns of
    // the partial file.
    cancelled.result = OpResult::cancel(OpStep::cancel_check, "/d/a");
    struct Case {
        CopyReport report;
        const char* text;
    };
    // Texts are compared whole, spaces, line breaks and trailing blanks included; the move errors
    // end with the system's text for the errno.
    const Case cases[] = {
        {failed(OpStep::check_source, "/s/a", ENOENT), "File open error /s/a \n"},
        {failed(OpStep::create_target, "/d/a", EACCES), "File open error /d/a \n"},
        {failed(OpStep::list_source, "/s/*.zip", ENOENT), "File open error /s/*.zip \n"},
        {failed(OpStep::same_file, "/d/a"), "Source and Destination are identical !\n/d/a"},
        {failed(OpStep::cycle, "/s", 0, "/s", "/s/sub"),
         "Cyclical copy not possibel ! \n/s -> /s/sub"},
        {failed(OpStep::read, "/s/a", EIO), "Read error"},
        {failed(OpStep::write, "/d/a", ENOSPC, "", "/d/a", true),
         " Write error ! \n A partial file may remain: /d/a "},
        {cancelled, " A partial file may remain: /d/a "},
        {failed(OpStep::remove, "/s/a", EPERM), "Error : File /s/a not deleted !"},
        {failed(OpStep::make_directory, "/d/t", EACCES),
         "\nCritical error creating directory /d/t"},
        {failed(OpStep::move, "/s/m", ENOENT, "/s/m", "/x/m", false, true),
         "MOVE ERROR /s/m -> /x/m\n R:1,E:No such file or directory"},
        {failed(OpStep::write, "/d/m", EFBIG, "/s/m", "/d/m", false, true),
         "MOVE ERROR /s/m -> /d/m\n R:3,E:File too large"},
    };
    // copy_message gets only the report, so each wording comes from the step, paths, errno and
    // flags in it.
    for (const Case& c : cases) EXPECT_EQ(copy_message(c.report), c.text);
}

}  // namespace
}  // namespace vx
