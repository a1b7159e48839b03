// The path check, directory creation and the "Create path :" question.
#include "fileops/path_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../ui/ui_test_support.h"
#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "fileops/path_dialogs.h"
#include "test_support.h"
#include "ui/message_box.h"

namespace vx {
namespace {

// stat follows symbolic links, so a link to a directory counts too; a failed stat counts as no
// directory.
bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// check_path classifies and also rewrites its argument: trailing slashes, "." and ".." components
// and doubled slashes go, so tmp + "/./x/..//" becomes tmp, while "/" and "d:" stay as given; a
// plain file gives kPathMissing just like an absent name.
TEST(PathCheck, NamesWhatThePathIs) {
    test::TempDir tmp;
    tmp.write("file", "x");
    const struct {
        std::string path;
        int result;
        std::string normalised;
    } cases[] = {
        {"", kPathUnusable, ""},
        {"d:", kPathBareDrive, "d:"},
        {"/", kPathDirectory, "/"},
        {tmp.path() + "/", kPathDirectory, tmp.path()},
        {tmp.path() + "/./x/..//", kPathDirectory, tmp.path()},
        {tmp / "file", kPathMissing, tmp / "file"},
        {tmp / "nothing", kPathMissing, tmp / "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A copy, because check_path rewrites the string it gets.
        std::string p = c.path;
        EXPECT_EQ(check_path(p), c.result);
        EXPECT_EQ(p, c.normalised);
    }
}

TEST(PathCheck, CreatesEveryMissingComponent) {
    test::TempDir tmp;
    // This makes A a directory and f a plain file, so the first call creates only B and C, and f
    // later stands in the way.
    tmp.write("A/f", "x");
    EXPECT_EQ(create_directory_path(tmp / "A/B/C").status, OpStatus::done);
    EXPECT_TRUE(is_dir(tmp / "A/B/C"));
    // With every component present the call is skipped, and the reported path loses its trailing
    // slash.
    const OpResult again = create_directory_path(tmp / "A/B/C/");
    EXPECT_EQ(again.status, OpStatus::skipped);
    EXPECT_EQ(again.path, tmp / "A/B/C");
    // A file in the way: the component that could not be made, and why.
    const OpResult blocked = create_directory_path(tmp / "A/f/sub");
    EXPECT_EQ(blocked.status, OpStatus::failed);
    EXPECT_EQ(blocked.step, OpStep::make_directory);
    // The component that failed, A/f, is reported rather than the full target.
    EXPECT_EQ(blocked.path, tmp / "A/f");
    EXPECT_EQ(blocked.error, EEXIST);
    EXPECT_FALSE(is_dir(tmp / "A/f/sub"));
    EXPECT_EQ(create_directory_path("").step, OpStep::check_path);
}

struct PathCheckScreen : ::testing::Test {
    test::UiScreen ui;
    test::TempDir tmp;
    int waits = 0;
    std::function<void()> on_wait;
    PathCheckScreen() {
        resetSetup();
        resetErrorBoxForTests();
        // Counts each time the console runs out of queued keys and runs on_wait at that moment, so
        // a test can read the screen while the program waits.
        ui.console.set_dry_handler([this] {
            ++waits;
            if (on_wait) on_wait();
        });
    }
    // Resets again so the ConfirmMakeDirectory values a test sets do not reach later tests.
    ~PathCheckScreen() override { resetSetup(); }
};

TEST_F(PathCheckScreen, CreatePathAsksOnlyForMissingDirectories) {
    setup().preferences[static_cast<int>(Pref::ConfirmMakeDirectory)] = 1;
    std::string buffer = tmp.path();
    ui.keys("Enter");
    EXPECT_EQ(ask_create_path(buffer, "Create path :"), 1);  // existing: silently

    buffer = tmp / "a/b";
    on_wait = [&] {
        const auto at = ui.console.find_text("Create path '");
        ASSERT_TRUE(at);
        EXPECT_NE(ui.row(at->y).find("/a/b' ? "), std::string::npos) << ui.row(at->y);
    };
    ui.keys("Enter");
    EXPECT_EQ(ask_create_path(buffer, "Create path :"), 0);  // Esc to the question
    EXPECT_FALSE(is_dir(tmp / "a"));
    // One wait: Enter answered the input line, and only the question found no key left.
    EXPECT_EQ(waits, 1);

    on_wait = nullptr;
    ui.keys("Enter y");
    EXPECT_EQ(ask_create_path(buffer, "Create path :"), 1);
    EXPECT_TRUE(is_dir(tmp / "a/b"));

    setup().preferences[static_cast<int>(Pref::ConfirmMakeDirectory)] = 0;
    buffer = tmp / "direct";
    ui.keys("Enter");
    EXPECT_EQ(ask_create_path(buffer, "Create path :"), 1);
    EXPECT_TRUE(is_dir(tmp / "direct"));

    tmp.write("blocker", "x");
    buffer = tmp / "blocker/sub";
    on_wait = [&] { EXPECT_TRUE(ui.console.find_text("Critical error creating directory")); };
    ui.keys("Enter");
    EXPECT_EQ(ask_create_path(buffer, "Create path :"), 0);
    // The error box about the blocking file is the second wait, and nothing is created.
    EXPECT_EQ(waits, 2);
}

}  // namespace
}  // namespace vx
