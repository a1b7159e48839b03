// Tests of the path helpers (join, parent, last name) on awkward paths, and of the
// directory and descriptor handles: what they own is closed exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/file_services.h"
#include "test_support.h"

namespace vx::fs {
namespace {

// Counts a descriptor as open unless fcntl fails with EBADF, so any other failure still reads as
// open and only a definite "bad descriptor" proves a handle closed it.
bool fd_open(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Covers an empty directory (treated as the root), a trailing slash that must not be doubled, an
// empty name that leaves a trailing slash, and arbitrary non-text bytes that must pass through
// unchanged.
TEST(PathHelpers, JoinPutsOneSlashBetween) {
    struct Case {
        std::string dir, name, expected;
    };
    const Case cases[] = {
        {"/", "a", "/a"},
        {"", "a", "/a"},
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"a/b/", "c", "a/b/c"},
        {"rel", "x", "rel/x"},
        {"/dir with space", "name with space", "/dir with space/name with space"},
        {"/\xff\xfe", "\x80z\xc3", "/\xff\xfe/\x80z\xc3"},
        {"/a", "", "/a/"},
    };
    // Each case is checked twice: join builds a new string, and append_name must grow an existing
    // string in place to the same result.
    for (const Case& c : cases) {
        EXPECT_EQ(join(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
        std::string grown = c.dir;
        append_name(grown, c.name);
        EXPECT_EQ(grown, c.expected) << c.dir << " + " << c.name;
    }
}

// A path with a trailing slash has an empty last name and keeps the path minus that slash as its
// parent; a bare name and the empty path both get "/" as their parent.
TEST(PathHelpers, ParentAndLastName) {
    struct Case {
        std::string path, parent, base;
    };
    const Case cases[] = {
        {"/", "/", ""},
        {"/a", "/", "a"},
        {"/a/b", "/a", "b"},
        {"a/b/", "a/b", ""},
        {"a", "/", "a"},
        {"", "/", ""},
        {"/dir with space/file name.txt", "/dir with space", "file name.txt"},
        {"/\xff\xfe/\x80\xc3", "/\xff\xfe", "\x80\xc3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
    }
}

TEST(Handles, DirectoryStreamIsClosedOnceByItsLastOwner) {
    vx::test::TempDir t;
    int fd = -1;
    {
        DirHandle first(opendir(t.path().c_str()));
        ASSERT_TRUE(first);
        fd = dirfd(first.get());
        DirHandle second = std::move(first);
        // The moved-from handle must test false, so its destructor has nothing to close and the
        // stream is closed once, by second.
        EXPECT_FALSE(first);
        EXPECT_TRUE(fd_open(fd));
        EXPECT_EQ(dirfd(second.get()), fd);
    }
    EXPECT_FALSE(fd_open(fd));

    // A stream made from a descriptor owns it; one that cannot be made closes it.
    fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        // dir_from_fd takes the descriptor over: the test never closes fd itself, yet it must be
        // closed once d leaves scope.
        const DirHandle d = dir_from_fd(fd);
        ASSERT_TRUE(d);
        EXPECT_EQ(dirfd(d.get()), fd);
    }
    EXPECT_FALSE(fd_open(fd));

    const std::string file = t.write("plain", "x");
    fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // errno is cleared first so that the ENOTDIR seen below can only come from the failed
    // dir_from_fd call.
    errno = 0;
    EXPECT_FALSE(dir_from_fd(fd));
    EXPECT_EQ(errno, ENOTDIR);
    // Even on failure the descriptor is closed, so a caller that hands one over never has to clean
    // up after a failed call.
    EXPECT_FALSE(fd_open(fd));
    EXPECT_FALSE(dir_from_fd(-1));
}

TEST(Handles, DescriptorIsClosedOnceByItsLastOwner) {
    vx::test::TempDir t;
    const std::string path = t.write("data", "x");
    const int a = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    {
        File first(a);
        File second(std::move(first));
        EXPECT_FALSE(first.is_open());
        EXPECT_EQ(first.fd(), -1);
        EXPECT_EQ(second.fd(), a);

        File third(b);
        // Move assignment must close b, which third held, before taking a; otherwise b would stay
        // open with no owner.
        third = std::move(second);  // gives up b, takes a
        EXPECT_FALSE(fd_open(b));
        EXPECT_FALSE(second.is_open());
        EXPECT_EQ(third.fd(), a);
        EXPECT_TRUE(fd_open(a));
    }
    EXPECT_FALSE(fd_open(a));

    const int c = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(c, 0);
    {
        File kept(c);
        // release hands the number back and gives up ownership, so leaving the scope does not
        // close c and the test must close it itself.
        EXPECT_EQ(kept.release(), c);
        EXPECT_FALSE(kept.is_open());
    }
    EXPECT_TRUE(fd_open(c));
    close(c);
}

}  // namespace
}  // namespace vx::fs
