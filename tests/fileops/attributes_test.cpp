// The attribute, time and date dialog and its setters: read-only as write permission,
// hidden, system and archive only where the file system keeps them, times set by path.
#include "fileops/attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "fileops/attributes_dialog.h"
#include "test_support.h"
#include "ui/message_box.h"

namespace vx {
namespace {

constexpr uid_t kNobody = 65534;

std::time_t local_time(int year, int month, int day, int hour, int minute) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

void set_mtime(const std::string& path, std::time_t t) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct stat lstat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(AttributeParse, TimesAndDatesAsTyped) {
    struct TimeCase {
        const char* text;
        std::optional<std::pair<int, int>> want;
    };
    const TimeCase times[] = {
        {"09:05", std::pair{9, 5}}, {" 9: 5", std::pair{9, 5}}, {"23:59 ", std::pair{23, 59}},
        {"24:00", std::nullopt},    {"12:60", std::nullopt},    {"-1:00", std::nullopt},
        {"10:30x", std::nullopt},   {"1030", std::nullopt},     {"", std::nullopt},
        {"123:00", std::nullopt},
    };
    for (const TimeCase& c : times) {
        const std::optional<TimeOfDay> t = parse_time(c.text);
        ASSERT_EQ(t.has_value(), c.want.has_value()) << c.text;
        if (t) {
            EXPECT_EQ(std::pair(t->hour, t->minute), *c.want) << c.text;
        }
    }

    struct DateCase {
        const char* text;
        bool valid;
    };
    const DateCase dates[] = {
        {"24.12.2020", true},  {" 1. 2.1980", true},  {"31.12.2107", true},  {"29.02.2020", true},
        {"29.02.2021", false}, {"31.04.2021", false}, {"01.01.1979", false}, {"01.01.2108", false},
        {"00.01.2000", false}, {"01.13.2000", false}, {"1.1.20001", false},  {"01-01-2000", false},
    };
    for (const DateCase& c : dates) EXPECT_EQ(parse_date(c.text).has_value(), c.valid) << c.text;
    const std::optional<CalendarDate> d = parse_date(" 1. 2.1980");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->day, 1);
    EXPECT_EQ(d->month, 2);
    EXPECT_EQ(d->year, 1980);
}

// As the file's owner: the R toggle takes every write bit away and gives the owner's
// back, and the kernel's answer shows it; someone else's file is refused unchanged.
TEST(AttributeToggle, ReadOnlyIsTheUsersWritePermission) {
    test::TempDir tmp;
    const std::string work = tmp / "work";
    mkdir(work.c_str(), 0755);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(work.c_str(), kNobody, kNobody), 0);
    }
    const std::string foreign = tmp.write("foreign", "f");
    const bool as_root = geteuid() == 0;  // else the child is the owner of `foreign` too
    EXPECT_TRUE(test::run_unprivileged([&] {
        const std::string own = work + "/own";
        const int fd = open(own.c_str(), O_CREAT | O_WRONLY, 0664);
        if (fd < 0 || close(fd) != 0 || chmod(own.c_str(), 0664) != 0) return false;

        const bool off = toggle_attribute(own, fs::kAttrReadOnly).ok();
        const fs::Result<fs::DirEntry> ro = fs::get_attributes(own);
        const bool now_read_only =
            ro && (ro.value.attr & fs::kAttrReadOnly) && (ro.value.mode & 07777) == 0444;
        const bool on = toggle_attribute(own, fs::kAttrReadOnly).ok();
        const fs::Result<fs::DirEntry> rw = fs::get_attributes(own);
        const bool writable_again =
            rw && !(rw.value.attr & fs::kAttrReadOnly) && (rw.value.mode & 07777) == 0644;

        const bool refused =
            !as_root || toggle_attribute(foreign, fs::kAttrReadOnly).error == EPERM;
        return off && now_read_only && on && writable_again && refused;
    }));
    EXPECT_EQ(lstat_of(foreign).st_mode & 07777, 0644u);
}

struct AttributeScreen : ::testing::Test {
    test::UiScreen ui;
    test::TempDir tmp;
    std::vector<std::string> seen;
    std::function<void()> on_wait;  // runs before the screen is recorded

    AttributeScreen() {
        resetSetup();
        resetErrorBoxForTests();
        ui.console.set_dry_handler([this] {
            if (on_wait) on_wait();
            seen.push_back(ui.console.screen_text());
        });
    }

    void type(const std::string& text) {
        for (const char c : text) ui.console.push_key(KeyCode(static_cast<unsigned char>(c)));
        ui.keys("Enter");
    }
    bool saw(std::size_t i, const std::string& text) const {
        return i < seen.size() && seen[i].find(text) != std::string::npos;
    }
};

TEST_F(AttributeScreen, ShowsTheEntryAndHiddenTwiceChangesNothing) {
    const std::string f = tmp.write("notes.txt", "n");
    chmod(f.c_str(), 0644);
    set_mtime(f, local_time(2020, 12, 24, 10, 30));
    const struct stat before = lstat_of(f);

    // The first message goes with Space; the second and the dialog wait (and get Esc).
    ui.keys("h Space h");
    attribute_dialog(f, 0x20);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(saw(0, "Attribute not supported on this file system")) << seen[0];
    for (const char* line : {" File : notes.txt", " Time : 10:30", " Date : 24.12.2020",
                             " Attr : ...A", " Change: Time Archive Read only Hidden System"})
        EXPECT_TRUE(saw(1, line)) << line << "\n" << seen[1];

    const struct stat after = lstat_of(f);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_FALSE(fs::exists(tmp / ".notes.txt"));
}

TEST_F(AttributeScreen, ReadOnlyTogglesTheWriteBits) {
    const std::string f = tmp.write("f", "x");
    chmod(f.c_str(), 0664);
    mode_t shown_mode = 0;
    on_wait = [&] { shown_mode = lstat_of(f).st_mode & 07777; };

    ui.keys("r");
    attribute_dialog(f, 0x20);
    EXPECT_EQ(shown_mode, 0444u);
    ui.keys("R");
    attribute_dialog(f, 0x20);
    EXPECT_EQ(shown_mode, 0644u);
    ui.keys("r r");
    attribute_dialog(f, 0x20);
    EXPECT_EQ(shown_mode, 0644u);
    EXPECT_EQ(seen.size(), 3u);  // no error message on the way
}

// T sets the time by path: a FIFO would block anyone who opened it for writing, and a
// link gets a time of its own while the file it points to keeps its time.
TEST_F(AttributeScreen, TimeAndDateAreSetWithoutOpeningTheFile) {
    const std::string fifo = tmp / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string target = tmp.write("target", "t");
    const std::string link = tmp / "link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    set_mtime(target, local_time(2001, 5, 6, 7, 8));
    const std::time_t want = local_time(2021, 2, 1, 9, 5);

    for (const std::string& path : {fifo, link}) {
        ui.keys("t");
        type("09:05");
        type("01.02.2021");
        attribute_dialog(path, 0x20);
        EXPECT_EQ(lstat_of(path).st_mtim.tv_sec, want) << path;
        EXPECT_TRUE(saw(seen.size() - 1, " Time : 09:05")) << seen.back();
        EXPECT_TRUE(saw(seen.size() - 1, " Date : 01.02.2021")) << seen.back();
    }
    EXPECT_EQ(lstat_of(target).st_mtim.tv_sec, local_time(2001, 5, 6, 7, 8));

    // Esc in the date, or a time that does not exist, changes nothing.
    ui.keys("t");
    type("10:00");
    ui.keys("ESC");
    attribute_dialog(fifo, 0x20);
    ui.keys("t");
    type("25:00");
    type("01.02.2021");
    attribute_dialog(fifo, 0x20);
    EXPECT_TRUE(saw(seen.size() - 2, "Invalid time or date !")) << seen[seen.size() - 2];
    EXPECT_EQ(lstat_of(fifo).st_mtim.tv_sec, want);
}

TEST_F(AttributeScreen, DirectoriesTakeNoTime) {
    const std::string d = tmp / "dir";
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    set_mtime(d, local_time(2010, 1, 2, 3, 4));
    ui.keys("t");  // ignored: the next read is the wait
    attribute_dialog(d, 0x10);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(saw(0, " Time : 03:04")) << seen[0];
    EXPECT_EQ(lstat_of(d).st_mtim.tv_sec, local_time(2010, 1, 2, 3, 4));
}

}  // namespace
}  // namespace vx
