// Helpers shared by the test binaries: temporary directories and running a test body
// as an unprivileged user (the tests run as root in CI, which bypasses permissions).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "panels/panel.h"

namespace vx::test {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (creating parent directories) and returns its path.
    std::string write(const std::string& name, const std::string& contents) const;

private:
    std::string path_;
};

// Runs `body` in a forked child. When the process is root, the child first drops to
// the user "nobody" (uid/gid 65534) so permission checks apply. The child's exit code
// is 0 when body returns true. Returns true when the child exited with 0.
bool run_unprivileged(const std::function<bool()>& body);

// The directory of checked-in test fixtures.
std::string fixture(const std::string& name);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

// A panel on `dir`, read with the default reading options.
Panel read_panel(const std::string& dir);
// The names of a panel's entries in list order.
std::vector<std::string> entry_names(const Panel& panel);

}  // namespace vx::test
