/*
 * Tests the editor's file layer and the boxes around it. load_file reads a path into an EditBuffer
 * in blocks of kLoadBlock bytes and reports a LoadOutcome with an errno; save_buffer writes a
 * buffer back and reports the SaveStep where it stopped, the error, the disk identity and the path
 * really written. Most tests check bytes: an untouched file comes back exactly, a changed line
 * leaves the others alone, links and modes survive, and a failed write leaves the old file with no
 * stray entry in its directory. The DialogTest fixture drives load_edit_file, save_edit_file and
 * write_marked_lines through a test screen, with keys queued before each call and each waiting
 * box's screen recorded.
 */
#include "editor/edit_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/setup_file.h"
#include "editor/edit_file_dialogs.h"
#include "editor/edit_position.h"
#include "editor/open_editor.h"
#include "test_support.h"
#include "../ui/ui_test_support.h"

namespace vx::editor {
namespace {

using test::read_file;
using test::TempDir;

// Builds four lines around the first block boundary, so "header + 4" gives a line count of 5 after
// loading.
std::string sample_with_boundary_lines() {
    // Lines that end and start exactly at the load's block boundary, and a byte 0xAA on it.
    std::string s(kLoadBlock - 1, 'x');
    s += "\n\n";
    s += "\xAA tail\r\n";
    s += std::string(kLoadBlock - 3, 'y');
    // The file ends in a non-UTF-8 byte with no line end, so the last line is closed only when
    // loading finishes.
    s += "\xAA";
    return s;
}

// Load then save without a change gives back every byte.
TEST(EditFileRoundTrip, UntouchedFilesAreWrittenBackExactly) {
    const std::string cases[] = {
        "",
        "one line without an end",
        "lf\nfile\n",
        "crlf\r\nfile\r\n",
        "mixed\r\nends\nhere\r\n",
        "tabs\tand  \ttrailing blanks   \n\t\n",
        "two ends at the end\n\n",
        std::string(10'000, 'w') + "\nafter a long line\n",
        std::string("NUL\0inside\n\0\0\n", 15),
        "\xFF\xFE not UTF-8 \xC3\n\xE2\x82",
        sample_with_boundary_lines(),
    };
    TempDir dir;
    for (const std::string& bytes : cases) {
        // Long cases are traced by their size so a failure does not print kLoadBlock-sized
        // strings.
        SCOPED_TRACE(bytes.size() < 60 ? testing::PrintToString(bytes) : std::to_string(bytes.size()));
        // Each case rewrites the same f.txt, so every case loads a fresh file.
        const std::string path = dir.write("f.txt", bytes);
        EditBuffer b;
        ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
        // A load alone must not mark the buffer modified, or an untouched save could rewrite lines
        // from their display text.
        EXPECT_FALSE(b.modified);
        ASSERT_EQ(save_buffer(b, path).step, SaveStep::Done);
        EXPECT_EQ(read_file(path), bytes);
    }
}

TEST(EditFileRoundTrip, BlockBoundaryLinesAreKept) {
    TempDir dir;
    const std::string path = dir.write("f.txt", sample_with_boundary_lines());
    EditBuffer b;
    ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
    // The header line plus the four lines of the sample.
    ASSERT_EQ(b.line_count(), 5u);
    EXPECT_EQ(b.text(2), "");
    EXPECT_EQ(b.text(3), "\xAA tail");
    EXPECT_EQ(b.text(4).back(), '\xAA');
}

TEST(EditFileSave, OneChangedLineLeavesTheRestAlone) {
    struct Case {
        std::string file;
        std::string saved;
    } cases[] = {
        {"a\tb  \nold\nc \n", "a\tb  \nnew\nc \n"},
        {"a\r\nold\r\nc", "a\r\nnew\r\nc"},
        {"a\nold", "a\nnew"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("f.txt", c.file);
        EditBuffer b;
        ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
        b.replace(2, "new");
        ASSERT_EQ(save_buffer(b, path).step, SaveStep::Done);
        EXPECT_EQ(read_file(path), c.saved) << testing::PrintToString(c.file);
    }
}

TEST(EditFileSave, ModeAndLinksAreKept) {
    TempDir dir;
    const std::string real = dir.write("real.sh", "#!/bin/sh\necho old\n");
    ASSERT_EQ(chmod(real.c_str(), 0751), 0);
    ASSERT_EQ(symlink("real.sh", (dir / "link.sh").c_str()), 0);
    EditBuffer b;
    ASSERT_EQ(load_file(b, dir / "link.sh").outcome, LoadOutcome::Loaded);
    b.replace(2, "echo new");
    // Saving through the symbolic link writes its target: written_path names real.sh and the link
    // itself is left in place.
    SaveResult r = save_buffer(b, dir / "link.sh");
    ASSERT_EQ(r.step, SaveStep::Done);
    EXPECT_EQ(r.written_path, real);
    struct stat st {};
    ASSERT_EQ(lstat((dir / "link.sh").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(read_file(real), "#!/bin/sh\necho new\n");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // Masking with 07777 compares every permission bit, including set-id and sticky, against the
    // 0751 set above.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // The identity returned by the save matches a fresh stat of the target, so it can be stored in
    // the buffer for later changed_on_disk checks.
    EXPECT_EQ(r.disk, disk_identity(st));
}

TEST(EditFileSave, HardLinkedFilesAreWrittenInPlace) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "old\n");
    ASSERT_EQ(link(a.c_str(), (dir / "b.txt").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(a.c_str(), &before), 0);
    EditBuffer buf;
    ASSERT_EQ(load_file(buf, a).outcome, LoadOutcome::Loaded);
    buf.replace(1, "new and longer");
    ASSERT_EQ(save_buffer(buf, a).step, SaveStep::Done);
    struct stat after {};
    ASSERT_EQ(stat(a.c_str(), &after), 0);
    // The same inode and a link count of 2 show the file was rewritten in place, so b.txt, which
    // shares that inode, sees the new text.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(read_file(dir / "b.txt"), "new and longer\n");
    // The panel listing starts with ".."; an exact match means nothing besides the two names was
    // created.
    EXPECT_EQ(test::entry_names(test::read_panel(dir.path())), (std::vector<std::string>{"..", "a.txt", "b.txt"}))
        << "no temporary file is left";
}

// A writable file in a directory that takes no new names is still saved (in place, from a
// complete copy made elsewhere).
TEST(EditFileSave, AWritableFileInALockedDirectory) {
    TempDir dir;
    const std::string path = dir.write("locked/f.txt", "old\n");
    // The file is writable by anyone while both directories are 0755, so a user other than their
    // owner can rewrite the file but cannot add a name beside it.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // The lambda's bool is what run_unprivileged reports; it is true only if both load and save
    // succeed.
    EXPECT_TRUE(test::run_unprivileged([&] {
        EditBuffer b;
        if (load_file(b, path).outcome != LoadOutcome::Loaded) return false;
        b.replace(1, "new");
        return save_buffer(b, path).step == SaveStep::Done;
    }));
    EXPECT_EQ(read_file(path), "new\n");
    // The locked directory must still hold only f.txt after the save.
    EXPECT_EQ(test::entry_names(test::read_panel(dir / "locked")), (std::vector<std::string>{"..", "f.txt"}));
}

// A write that fails part way (here the file size limit, as a full disk would) leaves
// the old file as it was and no temporary file behind.
TEST(EditFileSave, AFailedWriteLeavesTheOldFile) {
    TempDir dir;
    const std::string old_text = "the old text\n";
    const std::string path = dir.write("f.txt", old_text);
    // The size limit and ignored signal are set only in the child, which reports through its exit
    // code: 10 for a failed load, 11 for a wrong step or error, 0 for the expected failure.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process.
        signal(SIGXFSZ, SIG_IGN);
        EditBuffer b;
        if (load_file(b, path).outcome != LoadOutcome::Loaded) _exit(10);
        // A 1 MiB line against a 4096-byte file size limit makes the write stop part way.
        b.replace(1, std::string(1 << 20, 'n'));
        struct rlimit lim {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        SaveResult r = save_buffer(b, path);
        _exit(r.step == SaveStep::Write && r.error == EFBIG ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent checks the old text and the directory listing after the child has gone.
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(test::entry_names(test::read_panel(dir.path())), (std::vector<std::string>{"..", "f.txt"}));
}

// The same on a file system that is really full, where one can be mounted.
TEST(EditFileSave, AFullFileSystemLeavesTheOldFile) {
    TempDir dir;
    const std::string mnt = dir / "small";
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    // Mounting needs privileges; where it fails the test is skipped, not failed.
    if (system(("mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (the size limit test above covers the fault)";
    const std::string path = mnt + "/f.txt";
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "keep\n", 5), 5);
        close(fd);
    }
    EditBuffer b;
    ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
    // 200000 bytes cannot fit in the 64k tmpfs, so the save must stop at Write with ENOSPC.
    b.replace(1, std::string(200'000, 'z'));
    SaveResult r = save_buffer(b, path);
    EXPECT_EQ(r.step, SaveStep::Write);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(read_file(path), "keep\n");
    EXPECT_EQ(test::entry_names(test::read_panel(mnt)), (std::vector<std::string>{"..", "f.txt"}));
    // The mount is removed before the temporary directory is cleaned up.
    EXPECT_EQ(system(("umount '" + mnt + "'").c_str()), 0);
}

TEST(EditFileLoad, WhatCannotBeOpened) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {{dir / "missing", ENOENT}, {dir / "fifo", ENODEV}, {dir / "sub", EISDIR}, {"", ENOENT}};
    for (const Case& c : cases) {
        EditBuffer b;
        // Opening a FIFO for reading blocks until a writer appears, so the load must refuse it
        // before that.
        LoadResult r = load_file(b, c.path);  // a FIFO must not hang here
        EXPECT_EQ(r.outcome, LoadOutcome::OpenFailed) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        // A failed open leaves only the header line.
        EXPECT_EQ(b.line_count(), 1u);
    }
}

TEST(EditFileLoad, AStoppedLoadKeepsWhatWasRead) {
    TempDir dir;
    std::string file;
    while (file.size() < 3 * kLoadBlock) file += "line " + std::to_string(file.size()) + "\n";
    const std::string path = dir.write("big.txt", file);
    EditBuffer b;
    int calls = 0;
    LoadResult r = load_file(b, path, [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, file.size());
        EXPECT_LE(done, total);
        // The first call gives calls 1 and continues; the second gives 2, returns false and stops
        // the load.
        return ++calls < 2;
    });
    EXPECT_EQ(r.outcome, LoadOutcome::Cancelled);
    EXPECT_TRUE(b.partial);
    EXPECT_GT(b.line_count(), 100u);
    std::string saved = b.saved_bytes();
    EXPECT_LT(saved.size(), file.size());
    // The saved bytes of a partial buffer must be an exact prefix of the file.
    EXPECT_EQ(file.compare(0, saved.size(), saved), 0) << "what was read is the file's start";
}

TEST(EditFileSave, ChangesOnDiskAreNoticed) {
    TempDir dir;
    const std::string path = dir.write("f.txt", "one\n");
    EditBuffer b;
    ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
    EXPECT_FALSE(changed_on_disk(b, path));
    dir.write("f.txt", "other program's text\n");
    EXPECT_TRUE(changed_on_disk(b, path));
    SaveResult r = save_buffer(b, path);
    ASSERT_EQ(r.step, SaveStep::Done);
    // The test stores the save's disk identity itself before checking again.
    b.disk = r.disk;
    EXPECT_FALSE(changed_on_disk(b, path));
}

// The appended name adds .BAK to the whole name; the replaced name swaps only the last extension
// of the final component, so "a.b.c" gives "a.b.BAK", while "Makefile" and ".profile" get the same
// name both ways and the dot in "d.x" is ignored.
TEST(EditFileBackup, NamesAndFallback) {
    struct Case {
        std::string name;
        std::string appended, replaced;
    } cases[] = {
        {"/d/notes.txt", "/d/notes.txt.BAK", "/d/notes.BAK"},
        {"/d/Makefile", "/d/Makefile.BAK", "/d/Makefile.BAK"},
        {"/d.x/.profile", "/d.x/.profile.BAK", "/d.x/.profile.BAK"},
        {"/d/a.b.c", "/d/a.b.c.BAK", "/d/a.b.BAK"},
    };
    for (const Case& c : cases) {
        auto [a, r] = backup_names(c.name);
        EXPECT_EQ(a, c.appended);
        EXPECT_EQ(r, c.replaced);
    }
}

TEST(EditFileBackup, TheOldTextIsKeptBeforeTheNewReplacesIt) {
    struct Case {
        const char* blocked;  // a directory in the way of this backup name
        const char* backup;   // where the old text lands; nullptr: nowhere (the save fails)
    } cases[] = {{nullptr, "notes.txt.BAK"}, {"notes.txt.BAK", "notes.BAK"}, {"notes.txt.BAK notes.BAK", nullptr}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("notes.txt", "old\n");
        // A file whose name only begins with notes.BAK sits beside them; the second case must
        // still land in notes.BAK.
        dir.write("notes.BAK.keep", "");
        if (c.blocked) {
            std::string names = c.blocked;
            // Splits the blocked list on spaces; writing "name/inside" turns each name into a
            // directory.
            for (std::size_t at = 0; at < names.size();) {
                std::size_t end = names.find(' ', at);
                if (end == std::string::npos) end = names.size();
                dir.write(names.substr(at, end - at) + "/inside", "x");
                at = end + 1;
            }
        }
        EditBuffer b;
        ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
        b.replace(1, "new");
        SaveOptions o;
        o.backup = true;
        SaveResult r = save_buffer(b, path, o);
        if (c.backup) {
            EXPECT_EQ(r.step, SaveStep::Done);
            EXPECT_EQ(read_file(dir / c.backup), "old\n");
            EXPECT_EQ(read_file(path), "new\n");
        } else {
            EXPECT_EQ(r.step, SaveStep::Backup);
            // backup_to names the last backup name tried, the fallback.
            EXPECT_EQ(r.backup_to, dir / "notes.BAK");
            EXPECT_EQ(read_file(path), "old\n") << "nothing is written without the backup";
        }
    }
}

TEST(EditFileBackup, ReadOnlyFilesAreRefused) {
    TempDir dir;
    const std::string path = dir.write("ro.txt", "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The directory accepts new names, yet a read-only file must be refused by the backup save,
    // the plain save and make_backup alike.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    EXPECT_TRUE(test::run_unprivileged([&] {
        EditBuffer b;
        if (load_file(b, path).outcome != LoadOutcome::Loaded) return false;
        b.replace(1, "new");
        SaveOptions o;
        o.backup = true;
        return save_buffer(b, path, o).step == SaveStep::NotWritable &&
               save_buffer(b, path).step == SaveStep::NotWritable && make_backup(path).step == SaveStep::NotWritable;
    }));
    EXPECT_EQ(read_file(path), "old\n");
}

TEST(EditFileLines, WritingTheBlockEndsEveryLine) {
    TempDir dir;
    const std::string path = dir.write("f.txt", "1\n2\t\r\n3\n4");
    EditBuffer b;
    ASSERT_EQ(load_file(b, path).outcome, LoadOutcome::Loaded);
    b.replace(3, "three");
    SaveOptions o;
    o.first = 2;
    o.last = 4;
    ASSERT_EQ(save_buffer(b, dir / "block.txt", o).step, SaveStep::Done);
    EXPECT_EQ(read_file(dir / "block.txt"), "2\t\r\nthree\n4\n");
}

// ---------------------------------------------------------------------------------------
// The boxes around loading and saving

struct DialogTest : ::testing::Test {
    test::UiScreen ui;
    std::vector<std::string> boxes;  // the screen each time a box waited for a key
    TempDir dir;

    DialogTest() {
        // Each time a box waits for a key, the whole screen text is recorded, so tests can ask
        // afterwards what was shown.
        ui.console.set_dry_handler([this] { boxes.push_back(ui.console.screen_text()); });
        // Position files go into the temporary directory with the rest of the test's files.
        set_position_files({dir / "vormix.est", dir / "vormix.etm"});
    }
    bool shown(const std::string& text) const {
        for (const std::string& s : boxes)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DialogTest, LoadingTwiceFindsTheLoadedBuffer) {
    const std::string path = dir.write("a.txt", "x\n");
    std::string name = path;
    EditBuffer* first = nullptr;
    ASSERT_EQ(load_edit_file(name, first), kLoadDone);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(boxes.empty()) << "a plain load asks nothing";
    // The "/./" form names the same file, so the second load must find the first buffer rather
    // than add another.
    std::string again = dir.path() + "/./a.txt";
    EditBuffer* second = nullptr;
    EXPECT_EQ(load_edit_file(again, second), kLoadDone);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(first->reselected);
    EXPECT_TRUE(shown("File " + path + " already loaded"));
    EXPECT_EQ(edited_files().size(), 1u);
}

TEST_F(DialogTest, ReadOnlyFilesAreLoadedWithAWordOfWarning) {
    const std::string path = dir.write("ro.txt", "x\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    for (int setting : {0, 1}) {
        // The preference decides only whether the read-only box appears; the load succeeds for
        // both 0 and 1.
        setup().preferences[static_cast<int>(Pref::ReadOnlyMessageInEditor)] = static_cast<std::int16_t>(setting);
        EXPECT_TRUE(test::run_unprivileged([&] {
            std::string name = path;
            EditBuffer* b = nullptr;
            const bool loaded = load_edit_file(name, b) == kLoadDone && b && b->text(1) == "x";
            return loaded && shown("is readonly ! ") == (setting == 1);
        })) << setting;
    }
}

TEST_F(DialogTest, AFileThatCannotBeOpenedGivesAnEmptyNamedBuffer) {
    // A missing file still gives a buffer carrying the name, with only its header line, and
    // kLoadOpenError.
    std::string name = dir / "new.txt";
    EditBuffer* b = nullptr;
    EXPECT_EQ(load_edit_file(name, b), kLoadOpenError);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, dir / "new.txt");
    EXPECT_EQ(b->line_count(), 1u);
    EXPECT_TRUE(shown("File open error " + (dir / "new.txt")));
    // The new file can be written under that name.
    b->insert_after(0, "fresh");
    // The queued Enter accepts the proposed name in the save box, so the new file is written under
    // it.
    ui.keys("Enter");
    EXPECT_EQ(save_edit_file(*b, name), 0);
    EXPECT_EQ(read_file(dir / "new.txt"), "fresh\n");
}

TEST_F(DialogTest, SaveAsGivesTheBufferTheNewName) {
    const std::string path = dir.write("a.txt", "x\n");
    std::string name = path;
    EditBuffer* b = nullptr;
    ASSERT_EQ(load_edit_file(name, b), kLoadDone);
    b->replace(1, "y");
    // After the field is emptied, the new path is typed one key per byte.
    ui.keys("ALT_D");  // empties the field
    for (char c : dir / "b.txt") ui.console.push_key(KeyCode(static_cast<unsigned char>(c)));
    ui.keys("Enter");
    EXPECT_EQ(save_edit_file(*b, name), 0);
    EXPECT_EQ(b->name, dir / "b.txt");
    EXPECT_EQ(read_file(dir / "b.txt"), "y\n");
    // The old file keeps its text; only the new name is written.
    EXPECT_EQ(read_file(path), "x\n");
}

TEST_F(DialogTest, EscOrAnEmptyNameSavesNothing) {
    const std::string path = dir.write("a.txt", "x\n");
    std::string name = path;
    EditBuffer* b = nullptr;
    ASSERT_EQ(load_edit_file(name, b), kLoadDone);
    b->replace(1, "y");
    ui.keys("ESC");
    // Esc in the name box returns 1; so does an emptied name confirmed with Enter.
    EXPECT_EQ(save_edit_file(*b, name), 1);
    ui.keys("ALT_D Enter");
    EXPECT_EQ(save_edit_file(*b, name), 1);
    EXPECT_EQ(read_file(path), "x\n");
}

TEST_F(DialogTest, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserAgrees) {
    const std::string path = dir.write("a.txt", "x\n");
    std::string name = path;
    EditBuffer* b = nullptr;
    ASSERT_EQ(load_edit_file(name, b), kLoadDone);
    dir.write("a.txt", "someone else's\n");
    b->replace(1, "mine");
    ui.keys("Enter");  // the name; the question then waits and gets Esc
    EXPECT_EQ(save_edit_file(*b, name), 1);
    EXPECT_TRUE(shown(" File changed on disk. Overwrite ? "));
    EXPECT_EQ(read_file(path), "someone else's\n");
    // Enter accepts the name and y answers the overwrite question, so the save goes through.
    ui.keys("Enter y");
    EXPECT_EQ(save_edit_file(*b, name), 0);
    EXPECT_EQ(read_file(path), "mine\n");
}

TEST_F(DialogTest, FailuresAreWorded) {
    const std::string path = dir.write("notes.txt", "x\n");
    std::string name = path;
    EditBuffer* b = nullptr;
    ASSERT_EQ(load_edit_file(name, b), kLoadDone);
    b->replace(1, "y");
    setup().preferences[static_cast<int>(Pref::EditorBackups)] = 1;
    // Directories at both backup names make the backup fail, so nothing is written.
    dir.write("notes.txt.BAK/x", "");
    dir.write("notes.BAK/x", "");
    ui.keys("Enter");
    EXPECT_EQ(save_edit_file(*b, name), 1);
    // The box may shorten the longer path from the left.
    EXPECT_TRUE(shown("Backupfile Error ~") || shown("Backupfile Error " + path));
    EXPECT_TRUE(shown("notes.txt -> " + (dir / "notes.BAK")));
    EXPECT_NE(make_backup_file(path), 0);
    EXPECT_EQ(read_file(path), "x\n");
}

TEST_F(DialogTest, WritingTheMarkedLines) {
    const std::string path = dir.write("a.txt", "1\n2\n3\n4\n");
    std::string name = path;
    EditBuffer* b = nullptr;
    ASSERT_EQ(load_edit_file(name, b), kLoadDone);
    for (std::size_t i = 2; i <= 3; ++i) b->set_flags(i, kLineMarked);
    ui.keys("Enter");  // an empty name writes nothing
    EXPECT_EQ(write_marked_lines(*b, 2), 1);
    for (char c : std::string(dir / "out.txt")) ui.console.push_key(KeyCode(static_cast<unsigned char>(c)));
    ui.keys("Enter");
    // With a name typed, exactly the marked lines are written, each with its LF.
    EXPECT_EQ(write_marked_lines(*b, 2), 0);
    EXPECT_EQ(read_file(dir / "out.txt"), "2\n3\n");
}

}  // namespace
}  // namespace vx::editor
