// Panel sources: what each kind of list allows, and that reading, entering and leaving
// go through the source (a search result is never replaced by its directory's listing).
#include "panels/panel_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "panels/directory_reader.h"
#include "panels/panel.h"
#include "platform/file_services.h"
#include "test_support.h"

namespace vx {
namespace {

using A = SourceAction;

TEST(PanelSource, WhatEachKindOfListAllows) {
    struct Case {
        A action;
        bool directory, entry_list, archive;
    };
    const Case cases[] = {
        {A::ChangeDirectory, true, false, false}, {A::FollowVanished, true, false, false},
        {A::WakeUpReRead, true, false, true},     {A::StoredDirectories, true, true, false},
        {A::DriveInformation, true, false, true}, {A::HalfHeight, true, true, false},
        {A::Rename, true, false, false},          {A::Attributes, true, true, false},
        {A::MakeDirectory, true, true, false},    {A::DeleteFiles, true, true, false},
        {A::DeleteMembers, false, false, true},
    };
    for (const Case& c : cases) {
        const int a = static_cast<int>(c.action);
        EXPECT_EQ(directory_source()->allows(c.action), c.directory) << a;
        EXPECT_EQ(entry_list_source()->allows(c.action), c.entry_list) << a;
        EXPECT_EQ(archive_source()->allows(c.action), c.archive) << a;
    }
    EXPECT_TRUE(entry_list_source()->many_directories());
    EXPECT_FALSE(directory_source()->many_directories());
}

TEST(PanelSource, ReadingEnteringAndLeavingGoThroughTheSource) {
    test::TempDir dir;
    dir.write("sub/inner.txt", "x");
    dir.write("top.txt", "y");
    Panel panel = test::read_panel(dir.path());
    EXPECT_EQ(test::entry_names(panel), (std::vector<std::string>{"..", "sub", "top.txt"}));

    // A directory list enters by name and leaves to the parent; "/" has nowhere to go.
    const EntryNode& sub = panel.entries[1];
    EXPECT_EQ(panel.source->enter(panel, sub), dir / "sub");
    EXPECT_EQ(panel.source->leave(panel), fs::parent_path(dir.path()));
    Panel root;
    root.path = "/";
    EXPECT_EQ(root.source->leave(root), std::nullopt);

    // A search result keeps its entries through a refresh, even though its path is a
    // directory with other contents, and is not entered or left by name.
    Panel found = panel;
    found.source = entry_list_source();
    found.entries.erase(found.entries.begin() + 2);  // the search found only "sub"
    dir.write("new.txt", "z");
    EXPECT_EQ(found.source->refresh(found, ReadOptions()), 0);
    EXPECT_EQ(test::entry_names(found), (std::vector<std::string>{"..", "sub"}));
    EXPECT_EQ(found.source->enter(found, found.entries[1]), std::nullopt);
    EXPECT_EQ(found.source->leave(found), std::nullopt);

    // Reading a directory into any list makes it a directory list again.
    ASSERT_EQ(read_directory(found, ReadOptions()), 0);
    EXPECT_FALSE(found.source->many_directories());
    EXPECT_EQ(test::entry_names(found), (std::vector<std::string>{"..", "sub", "new.txt", "top.txt"}));

    // Files copied into an archive go to the path inside it.
    Panel archive;
    archive.source = archive_source();
    archive.path = dir.path();
    archive.mask_path = dir / "a.zip/docs";
    EXPECT_EQ(archive.source->copy_target(archive), dir / "a.zip/docs");
    EXPECT_EQ(directory_source()->copy_target(archive), dir.path());
}

}  // namespace
}  // namespace vx
