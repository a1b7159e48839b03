// Test helpers: temporary directories, unprivileged children, fixtures.
#include "test_support.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "panels/directory_reader.h"

namespace vx::test {

// mkdtemp fills in the XXXXXX in place and creates the directory with mode 0700; chmod widens it
// to 0755. An empty TMPDIR counts as unset.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vormix-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    chmod(path_.c_str(), 0755);
}

// The error_code overloads keep the destructor from throwing.
TempDir::~TempDir() {
    std::error_code ec;
    // Make everything writable again so a test that removed permissions cleans up.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Directories are made accessible again before remove_all so their contents can be
        // deleted; symlinks are skipped so chmod never follows them out of the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    }
    chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& contents) const {
    const std::string p = path_ + "/" + name;
    // Creating the parent first allows nested names such as "Sub Dir/x". A file that cannot be
    // opened is skipped silently.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p;
}

bool run_unprivileged(const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Groups are dropped before the uid, since a process that is no longer root cannot change
        // them. Exit code 3 marks a failed drop, which the parent sees as failure.
        if (geteuid() == 0) {
            const gid_t nogroup = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0) _exit(3);
        }
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // False as well when the child was killed by a signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string fixture(const std::string& name) { return std::string(VORMIX_FIXTURES) + "/" + name; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Panel read_panel(const std::string& dir) {
    Panel p;
    p.path = dir;
    read_directory(p, {});
    return p;
}

std::vector<std::string> entry_names(const Panel& panel) {
    std::vector<std::string> out;
    for (const EntryNode& n : panel.entries) out.push_back(n.name());
    return out;
}

}  // namespace vx::test
