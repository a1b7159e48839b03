// The drive screens and drive changes over a fixture mount table with injected probes:
// the bar and pick list lettered drives only, a hanging drive answers "Drive not ready"
// within the probe limit, and the information window shows label, space and directory.
#include "panels/drives_ui.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "panels/panel_view.h"
#include "platform/key_reader.h"
#include "test_support.h"
#include "text/width.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLimit{150};

// 50 GiB free of 100 GiB in 4 KiB blocks: "53.6 GB" and "107.3 GB" in 8 cells.
ProbeResult spacious() {
    struct statvfs sv {};
    sv.f_frsize = 4096;
    sv.f_blocks = 26214400;
    sv.f_bavail = 13107200;
    ProbeResult r;
    r.ready = true;
    r.space = fs::free_space_from(sv);
    return r;
}

// Probes answer at once with spacious(), except for mount points that are dead (not
// ready) or hanging (blocked until the test ends).
struct FakeProbes {
    std::set<std::string> dead, hanging;
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();

    ProbeFn fn() const {
        return
            [dead = dead, hanging = hanging, released = released](const std::string& mount_point) {
                if (hanging.contains(mount_point)) released.wait();
                if (dead.contains(mount_point)) return ProbeResult{};
                return spacious();
            };
    }
};

std::string mount_line(int id, const std::string& dev, const std::string& mount_point,
                       const std::string& type, const std::string& source) {
    return std::to_string(id) + " 1 " + dev + " / " + mount_point + " rw,relatime - " + type + " " +
           source + " rw\n";
}

struct DrivesUi : ::testing::Test {
    test::UiScreen ui;
    test::TempDir tmp;
    FakeProbes probes;
    std::string start_dir = fs::current_directory().value;
    std::string disk_d = tmp / "d";  // drive D: of the temporary table
    std::string disk_e = tmp / "e";  // drive E:

    DrivesUi() {
        fs::make_directories(disk_d + "/sub");
        fs::make_directories(disk_e);
    }
    ~DrivesUi() override {
        install_drive_table(nullptr);
        probes.release->set_value();  // hanging probe threads may finish now
        ::chdir(start_dir.c_str());
    }

    void install(const std::string& mountinfo_path) {
        DriveTable::Options o;
        o.roots.mountinfo = mountinfo_path;
        o.roots.by_label = tmp / "no-by-label";
        o.roots.sys = tmp / "no-sys";
        o.probe_limit = kLimit;
        o.probe = probes.fn();
        install_drive_table(std::make_unique<DriveTable>(o));
        ASSERT_TRUE(drive_table().refresh());
    }
    void install_desktop() { install(test::fixture("mountinfo/desktop.txt")); }
    // "/" as C:, then the two temporary directories as D: and E:.
    void install_temporary() {
        install(tmp.write("mountinfo", mount_line(1, "8:1", "/", "ext4", "/dev/sda1") +
                                           mount_line(2, "8:2", disk_d, "ext4", "/dev/sda2") +
                                           mount_line(3, "8:3", disk_e, "xfs", "/dev/sdb1")));
    }

    // Runs `check` when the screen under test waits for a key nobody queued (it gets Esc).
    void on_wait(std::function<void()> check) { ui.console.set_dry_handler(std::move(check)); }

    // The screen row that holds `text`, from that text to the end of the row.
    std::string from(const std::string& text) const {
        for (int y = 0; y < 25; ++y) {
            const std::string r = ui.row(y);
            if (const auto at = r.find(text); at != std::string::npos) return r.substr(at);
        }
        return {};
    }
    std::string cwd() const { return fs::current_directory().value; }
};

std::string sgr_click(int x, int y) {  // 0-based cell
    const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

TEST_F(DrivesUi, DriveBarListsTheLetteredDrivesAndClicksGiveCtrlLetters) {
    install_desktop();
    WindowSlot bar;
    ASSERT_EQ(show_drive_bar(bar), 0);
    // /srv/projects (the device of E:), /dev/shm and the system areas carry no letter.
    EXPECT_EQ(ui.text(0, 1, 52), "?C D E F G K L N" + std::string(36, ' '));
    EXPECT_EQ(ui.attr(0, 1), colour(ColorRole::Question));
    EXPECT_EQ(ui.attr(51, 1), colour(ColorRole::Question));
    ASSERT_TRUE(bar);  // the bar stays on the screen

    ui.console.push_bytes(sgr_click(3, 1));   // on "D"
    ui.console.push_bytes(sgr_click(15, 1));  // on "N"
    EXPECT_EQ(key_reader().get_key(), keys::Ctrl('D'));
    EXPECT_EQ(key_reader().get_key(), keys::Ctrl('N'));
}

// Where the pick shows its first letter (0-based cell), found by opening it and
// leaving with Esc; also checks that leaving changes nothing.
struct Cell {
    int x = -1, y = -1;
};
Cell pick_letters_at(DrivesUi& t, const std::string& letters) {
    Cell at;
    t.on_wait([&] {
        for (int y = 0; y < 25 && at.x < 0; ++y) {
            const std::string row = t.ui.row(y);
            if (const auto x = row.find(letters); x != std::string::npos) {
                at = {text::display_width(std::string_view(row).substr(0, x)), y};  // frame glyphs
            }
        }
    });
    const std::string before = t.cwd();
    EXPECT_EQ(pick_drive(), 1);
    EXPECT_EQ(t.cwd(), before);
    t.on_wait({});
    return at;
}

TEST_F(DrivesUi, PickShowsTheLetteredDrivesAtEverySecondColumnOfItsBox) {
    install_desktop();
    const Cell at = pick_letters_at(*this, "C D E F G K L N");
    ASSERT_GE(at.x, 0);
    const Cell temporary = [&] {
        install_temporary();
        return pick_letters_at(*this, "C D E ");
    }();
    // The box is the same 53 blanks whatever the drives: the letters start at the same
    // cell, the second interior column of its first row.
    EXPECT_EQ(temporary.x, at.x);
    EXPECT_EQ(temporary.y, at.y);
}

TEST_F(DrivesUi, PickChangesToTheDirectoryLastShownOnTheChosenDrive) {
    install_temporary();
    drive_table().remember_directory(disk_d + "/sub");
    const Cell letters = pick_letters_at(*this, "C D E");
    ASSERT_GE(letters.x, 0);
    struct Case {
        const char* name;
        std::function<void()> input;
        std::string expected_dir;
    };
    const Case cases[] = {
        {"lower-case key", [&] { ui.keys("d"); }, disk_d + "/sub"},
        {"upper-case key", [&] { ui.keys("E"); }, disk_e},
        {"other keys ignored", [&] { ui.keys("Enter Down 1 F5 d"); }, disk_d + "/sub"},
        {"click on E", [&] { ui.console.push_bytes(sgr_click(letters.x + 4, letters.y)); }, disk_e},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chdir(start_dir.c_str()), 0);
        c.input();
        EXPECT_EQ(pick_drive(), 0) << c.name;
        EXPECT_EQ(cwd(), c.expected_dir) << c.name;
        EXPECT_EQ(current_drive(), drive_number(c.expected_dir == disk_e ? 'E' : 'D')) << c.name;
    }
}

TEST_F(DrivesUi, AHangingDriveIsNotReadyWithinTheProbeLimit) {
    probes.hanging.insert(disk_e);
    install_temporary();
    struct Case {
        const char* name;
        std::function<int()> change;
    };
    const Case cases[] = {
        {"pick", [] { return pick_drive(); }},
        {"letter",
         [] {
             std::string path = "e:";
             return change_directory(path);
         }},
        {"path below the mount",
         [&] {
             std::string path = disk_e + "/x";
             return change_directory(path);
         }},
        {"set_drive", [] { return set_drive(drive_number('E')); }},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "pick") ui.keys("e");
        std::string shown;
        on_wait([&] { shown = from("Drive not ready"); });
        const auto start = Clock::now();
        EXPECT_EQ(c.change(), 1) << c.name;
        // The first probe waits out the limit; later ones see it still running.
        EXPECT_LT(Clock::now() - start, kLimit + milliseconds(1000)) << c.name;
        EXPECT_TRUE(shown.starts_with("Drive not ready")) << c.name << ": " << shown;
        EXPECT_EQ(cwd(), start_dir) << c.name;
    }
    EXPECT_FALSE(drive_ready(drive_number('E')));
    EXPECT_TRUE(drive_ready(drive_number('D')));
}

TEST_F(DrivesUi, InformationWindowShowsLabelSpaceAndDirectoryPerLetteredDrive) {
    probes.dead.insert("/mnt/nas");
    install_desktop();
    drive_table().remember_directory("/home/user/a-rather-long-directory/deeper");
    std::vector<std::string> screen;
    on_wait([&] {
        for (int y = 0; y < 25; ++y) screen.push_back(ui.row(y));
    });
    show_drive_information();
    const std::string full = "F:   53.6 GB,T:  107.3 GB";
    const std::vector<std::string> expected = {
        "[C:],'   nvme0n1p2'," + full + ",[/]",
        "[D:],'   nvme0n1p1'," + full + ",[/boot]",
        "[E:],'   nvme0n1p3'," + full + ",[~-long-directory/deeper]",
        "[F:],'        sdb1'," + full + ",[/run/media/user/USB]",
        "[G:],'    NOTREADY',F:         0,T:         0,[        ]",
        "[K:],'        sdc1'," + full + ",[/mnt/My Disk]",
        "[L:],'        sda5'," + full + ",[/data]",
        "[N:],'         srv'," + full + ",[/home/user/remote]",
    };
    const auto shown = [&](const std::string& text) {
        for (const std::string& row : screen) {
            if (const auto at = row.find(text); at != std::string::npos) return row.substr(at);
        }
        return std::string();
    };
    for (const std::string& line : expected) {
        EXPECT_TRUE(shown(line.substr(0, 5)).starts_with(line)) << shown(line.substr(0, 5));
    }
    // Only the lettered drives have a line: /srv/projects, /dev/shm and others do not.
    EXPECT_EQ(std::count_if(screen.begin(), screen.end(),
                            [](const std::string& row) { return row.find(":],'") != row.npos; }),
              static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_TRUE(shown("Drive Information").starts_with("Drive Information "));
    EXPECT_TRUE(shown("Press any key !").starts_with("Press any key !"));
}

TEST_F(DrivesUi, DriveRecordsComeFromTheMountAndTheProbe) {
    probes.dead.insert("/mnt/nas");
    install_desktop();
    struct Case {
        std::string path;
        bool not_ready;
        int fs_kind;
        std::string label;
        std::uint64_t free_bytes;
    };
    const Case cases[] = {
        {"/", false, 99, "nvme0n1p2", 53687091200ull},
        {"/boot/efi", false, 6, "nvme0n1p1", 53687091200ull},
        {"/mnt/My Disk/films", false, 7, "sdc1", 53687091200ull},
        {"/mnt/nas/music", true, 3, "NOTREADY", 0},
    };
    for (const Case& c : cases) {
        DriveInfo info;
        EXPECT_EQ(query_drive(info, c.path), c.not_ready) << c.path;
        EXPECT_EQ(info.fs_kind, c.fs_kind) << c.path;
        EXPECT_EQ(info.label, c.label) << c.path;
        EXPECT_EQ(info.free_bytes(), c.free_bytes) << c.path;
        EXPECT_EQ(info.total_bytes(), c.not_ready ? 0 : 2 * c.free_bytes) << c.path;
    }
    std::string label;
    EXPECT_EQ(query_label(label, drive_number('K')), drive_number('C'));  // the test's directory
    EXPECT_EQ(label, "sdc1");
    query_label(label, drive_number('G'));
    EXPECT_EQ(label, "");  // not ready: no label
    EXPECT_TRUE(drive_exists(drive_number('N')));
    EXPECT_FALSE(drive_exists(drive_number('H')));  // never given
}

// Two panels on one file system read at different times (a copy filled 1.2 GB in
// between) show the newer figure both; a panel on another file system keeps its own.
TEST_F(DrivesUi, PanelsOnOneFileSystemShowOneFreeSpaceFigure) {
    auto free_blocks = std::make_shared<std::atomic<std::uint64_t>>(18212500);  // 74.6 GB
    DriveTable::Options o;
    o.roots.mountinfo =
        tmp.write("mountinfo", mount_line(1, "8:1", "/", "ext4", "/dev/sda1") +
                                   mount_line(2, "8:2", disk_d, "ext4", "/dev/sda2"));
    o.roots.by_label = tmp / "no-by-label";
    o.roots.sys = tmp / "no-sys";
    o.probe = recording_probe([free_blocks](const std::string& mount_point) {
        ProbeResult r = spacious();
        struct statvfs sv {};
        sv.f_frsize = 4096;
        sv.f_blocks = 26214400;
        sv.f_bavail = mount_point == "/" ? 1000 : free_blocks->load();
        r.space = fs::free_space_from(sv);
        return r;
    });
    install_drive_table(std::make_unique<DriveTable>(o));
    ASSERT_TRUE(drive_table().refresh());

    Panel left, right, other;
    left.path = disk_d;
    right.path = disk_d + "/sub";
    other.path = tmp.path();  // on "/"
    EXPECT_FALSE(query_drive(left.drive_info, left.path));
    EXPECT_FALSE(query_drive(other.drive_info, other.path));
    free_blocks->store(17919531);  // 73.4 GB
    EXPECT_FALSE(query_drive(right.drive_info, right.path));
    ASSERT_NE(left.drive_info.free_bytes(), right.drive_info.free_bytes());

    EXPECT_EQ(format_size(shown_free_bytes(left), 8), "73.3 GB");
    EXPECT_EQ(format_size(shown_free_bytes(right), 8), "73.3 GB");
    EXPECT_EQ(shown_free_bytes(other), 4096000.0);
    // A panel whose drive was not ready shows no space.
    Panel dead;
    dead.path = disk_d;
    EXPECT_EQ(shown_free_bytes(dead), 0.0);
}

TEST_F(DrivesUi, ADriveWithoutALetterIsNamedByItsMountPointShortenedFromTheLeft) {
    install_desktop();
    struct Case {
        std::string path;
        int width;
        std::string name;
    };
    const Case cases[] = {
        {"/srv/projects/vormix", 8, "~rojects"},  // the device of E:, on its longer path
        {"/dev/shm", 8, "/dev/shm"},
        {"/run/user/1000/doc", 6, "~/1000"},
        {"/home/user", 2, "E:"},
    };
    for (const Case& c : cases) {
        const Drive* d = drive_table().drive_of(c.path);
        ASSERT_NE(d, nullptr) << c.path;
        EXPECT_EQ(drive_display_name(*d, c.width), c.name) << c.path;
    }
}

TEST_F(DrivesUi, ChangeDirectoryByLetterOrPath) {
    install_temporary();
    drive_table().remember_directory(disk_d + "/sub");
    struct Case {
        std::string path;
        int result;
        std::string dir;  // the current directory afterwards
        std::string path_after;
    };
    const Case cases[] = {
        {"d:", 0, disk_d + "/sub", "D:"}, {"d:.", 0, disk_d + "/sub", "D:."},
        {"d:..", 0, disk_d, "D:.."},      {"D:/sub", 0, disk_d + "/sub", "D:/sub"},
        {"e:/", 0, disk_e, "E:/"},        {"", 1, start_dir, ""},
        {"q:", -1, start_dir, "Q:"},      {disk_d + "/missing", -1, start_dir, disk_d + "/missing"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chdir(start_dir.c_str()), 0);
        std::string path = c.path;
        EXPECT_EQ(change_directory(path), c.result) << c.path;
        EXPECT_EQ(cwd(), c.dir) << c.path;
        EXPECT_EQ(path, c.path_after);
    }
    // A remembered directory that was removed leads to its nearest existing parent.
    drive_table().remember_directory(disk_d + "/sub");
    ASSERT_TRUE(fs::remove_directory(disk_d + "/sub"));
    EXPECT_EQ(set_drive(drive_number('D')), 0);
    EXPECT_EQ(cwd(), disk_d);
}

TEST_F(DrivesUi, APanelWhoseDirectoryVanishedGoesToTheNearestExistingParent) {
    probes.hanging.insert(disk_e);
    install_temporary();
    struct Case {
        std::string path;
        bool moved;
        std::string after;
    };
    const Case cases[] = {
        {disk_d + "/gone/deeper", true, disk_d},
        {disk_d + "/sub", false, disk_d + "/sub"},
        {disk_e + "/unknown", false, disk_e + "/unknown"},  // not ready: not known to be gone
    };
    for (const Case& c : cases) {
        Panel panel;
        panel.path = c.path;
        EXPECT_EQ(rescue_panel_directory(panel), c.moved) << c.path;
        EXPECT_EQ(panel.path, c.after) << c.path;
        if (c.moved) {
            EXPECT_EQ(cwd(), c.after);
            EXPECT_EQ(panel.drive_info.label, "sda2");
            EXPECT_EQ(panel.drive_info.free_bytes(), 53687091200ull);
        }
    }
}

}  // namespace
}  // namespace vx
