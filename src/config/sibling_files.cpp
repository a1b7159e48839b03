// Names of Vormix's own files as a table (kind, directory, name), and the write through a
// temporary file that keeps a crash or a full disk from leaving a short file behind.
#include "config/sibling_files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_services.h"

namespace vx {

namespace {

enum class Dir { Config, State };

struct SiblingName {
    SiblingFile kind;
    Dir dir;
    std::string_view name;
};

constexpr SiblingName kSiblings[] = {
    {SiblingFile::Associations, Dir::Config, "vormix.pre"},
    {SiblingFile::Archivers, Dir::Config, "vormix.ase"},
    {SiblingFile::UserMenu, Dir::Config, "vormix.dat"},
    {SiblingFile::KeywordColours, Dir::Config, "vormix.col"},
    {SiblingFile::Help, Dir::Config, "vormix.hlp"},
    {SiblingFile::LastDirectories, Dir::State, "vormix.__s"},
    {SiblingFile::TextHistory, Dir::State, "vormix._c_"},
    {SiblingFile::DirectoryHistory, Dir::State, "vormix._d_"},
    {SiblingFile::HistoryExport, Dir::State, "vormix.cal"},
    {SiblingFile::EditorPositions, Dir::State, "vormix.est"},
    {SiblingFile::EditorPositionsNew, Dir::State, "vormix.etm"},
    {SiblingFile::Metrics, Dir::State, "_vxmetr.txt"},
    {SiblingFile::KeyLog, Dir::State, "vormix.tst"},
};

const SiblingName& entry(SiblingFile kind) {
    for (const SiblingName& s : kSiblings)
        if (s.kind == kind) return s;
    return kSiblings[0];  // unreachable: every kind has a row
}

// A temporary file beside the target, removed again unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const std::string& target)
        : name_(target + ".XXXXXX"), file_(mkstemp(name_.data())), created_(file_.is_open()) {}
    ~TempFile() {
        if (created_ && !committed_) ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Everything written and on disk before the rename makes it visible. A file being
    // replaced keeps its permissions; a new one is private to the user.
    bool write_all(std::string_view bytes, const std::string& target) {
        if (!file_.is_open()) return false;
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) ::fchmod(file_.fd(), st.st_mode & 07777);
        const bool written =
            file_.write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
        const bool synced = written && ::fsync(file_.fd()) == 0;
        return file_.close().ok() && synced;
    }
    bool rename_to(const std::string& target) {
        committed_ = ::rename(name_.c_str(), target.c_str()) == 0;
        return committed_;
    }

private:
    std::string name_;
    fs::File file_;
    bool created_;
    bool committed_ = false;
};

}  // namespace

std::string siblingFileName(const AppDirs& dirs, SiblingFile kind) {
    const SiblingName& s = entry(kind);
    const std::string& dir = s.dir == Dir::Config ? dirs.config : dirs.state;
    return fs::join(dir, s.name);
}

std::string userMenuDirectory(const AppDirs& dirs) {
    return dirs.config;
}

bool replaceFileContents(const std::string& path, std::string_view bytes) {
    std::string target = path;
    if (auto real = fs::real_path(path)) target = real.value;
    const auto slash = target.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !ensure_directory(target.substr(0, slash)))
        return false;
    TempFile temp(target);
    return temp.write_all(bytes, target) && temp.rename_to(target);
}

}  // namespace vx
