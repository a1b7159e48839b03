// File services over POSIX: directory listings with DOS-style attributes and times, file
// and directory operations, paths, free space and free memory. Nothing here shows a
// message; every operation returns a result that carries the errno it failed with.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::fs {

// DOS attribute bits as Vormix's panels and dialogs know them.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// The outcome of an operation: 0 or the errno it failed with. ENOTSUP means the file
// system cannot hold what was asked (H, S or A outside FAT, a mode on a link).
struct Status {
    int error = 0;
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    bool unsupported() const { return error == ENOTSUP; }
};

template <class T>
struct Result {
    T value{};
    int error = 0;
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
};

// One name of a directory as a panel shows it. A link shows what it points to (type,
// size, time, mode); a dangling link is a file of size 0 with the link's own time.
struct DirEntry {
    std::string name;  // the bytes as stored, never recoded
    std::uint8_t attr = 0;
    bool is_link = false;
    bool executable = false;  // a regular file with an execute bit
    std::uint64_t size = 0;
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    struct timespec mtime {};
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

// A listing always holds ".." first unless it is of "/". When the directory cannot be
// read, ".." is all there is and `error` says why.
struct Listing {
    std::vector<DirEntry> entries;
    int error = 0;
    bool ok() const { return error == 0; }
};

// The names are read first; their status is then looked up on every core.
Listing list_directory(const std::string& path);

// Calls work(from, to) on consecutive parts of [0, n) that together cover it exactly, on
// up to one helper thread per further core (at most kMaxHelpers, none for parts smaller
// than kMinPart), and returns when all are done; an exception in a part is thrown here.
// A helper blocks every asynchronous signal, so that the program's handlers always run
// on the main thread; the fault signals stay open, so a crash there still gives the
// terminal back. `work` must not draw or touch the program's state.
inline constexpr std::size_t kMinPart = 512;
inline constexpr std::size_t kMaxHelpers = 3;
void for_each_part(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work);

// The effective user, group and supplementary groups that write permission is judged by.
struct Credentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    static Credentials current();
};

// Whether `cred` may write what `st` describes, from the mode bits alone (owner class
// first, then group, then others); root may write anything unless the fs is read-only.
bool may_write(const struct stat& st, const Credentials& cred, bool fs_read_only);

// The attribute byte of a name with the given (followed) status.
std::uint8_t dos_attributes(std::string_view name, const struct stat& st, bool writable);

// DOS date and time words of a moment, in local time; anything before 1980 is
// 1980-01-01 00:00 and anything after 2107 is the last moment DOS can hold.
struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};
DosDateTime to_dos_date_time(std::time_t t);
// The local moment of DOS date and time words; nullopt when they name no valid moment.
std::optional<std::time_t> from_dos_date_time(std::uint16_t date, std::uint16_t time);

bool exists(const std::string& path);  // the name exists (a dangling link counts)

// One path as a listing would show it, except that read-only is what the kernel answers
// for this user (faccessat), and on FAT the real hidden, system and archive bits.
Result<DirEntry> get_attributes(const std::string& path);

// Sets read-only (clears every write bit) or clears it (adds the owner's write bit).
// Hidden, system and archive can change only on FAT; elsewhere asking to change them
// gives ENOTSUP and changes nothing. Acts on a link itself, which has no mode: ENOTSUP.
Status set_attributes(const std::string& path, std::uint8_t attr);

// Which object a time change lands on when the path is a link.
enum class Follow { no, yes };
// Sets the modification time (DOS words, local time) by path, never opening the file.
Status set_file_time(const std::string& path, std::uint16_t dos_date, std::uint16_t dos_time,
                     Follow follow = Follow::no);
Status set_file_time(const std::string& path, const struct timespec& mtime,
                     Follow follow = Follow::no);

// An open file descriptor, closed when it goes out of scope.
class File {
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    ~File();
    File(File&& other) noexcept : fd_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Reads until `n` bytes or the end of the file; the count read, -1 on error.
    std::int64_t read(void* buffer, std::size_t n);
    // Writes all `n` bytes; returns n, or -1 on error (errno tells why).
    std::int64_t write(const void* buffer, std::size_t n);
    Status close();
    int release();

private:
    int fd_ = -1;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
// An open directory stream, closed together with its descriptor when it goes out of scope.
using DirHandle = std::unique_ptr<DIR, DirCloser>;
// The directory open at `fd` as a stream. The handle owns `fd` from here on: when the
// stream cannot be made, `fd` is closed and errno tells why. A negative `fd` gives null.
DirHandle dir_from_fd(int fd);

enum class OpenMode { read, read_write };
Result<File> create_file(const std::string& path, mode_t mode = 0666);  // created or emptied
Result<File> open_file(const std::string& path, OpenMode mode = OpenMode::read);

Status remove_file(const std::string& path);  // never changes permissions to succeed
Status rename_file(const std::string& from, const std::string& to);  // replaces `to`
// Renames only when `to` does not exist (EEXIST otherwise), atomically where the file
// system supports it.
Status rename_noreplace(const std::string& from, const std::string& to);
// The fallback used where the file system refuses an atomic no-replace rename.
Status rename_noreplace_emulated(const std::string& from, const std::string& to);
Status make_directory(const std::string& path, mode_t mode = 0777);
Status make_directories(const std::string& path, mode_t mode = 0777);  // with parents
Status remove_directory(const std::string& path);

Result<std::string> current_directory();
Status change_directory(const std::string& path);

// The absolute form of `path` with ".", ".." and repeated or trailing slashes resolved
// as text against `base` (or the current directory), never following links.
std::string full_path(std::string_view path, std::string_view base);
std::string full_path(std::string_view path);
// The absolute path with every link resolved; the path must exist.
Result<std::string> real_path(const std::string& path);
// The directory part of an absolute, normalised path ("/" for "/" and "/x").
std::string parent_path(std::string_view path);
// `name` under `dir` with one slash between them, whether or not `dir` ends in one; an
// empty `dir` is the root. The bytes are taken as they are.
std::string join(std::string_view dir, std::string_view name);
// The same in place: `path` becomes join(path, name) (for walks that grow and cut one path).
void append_name(std::string& path, std::string_view name);
// What follows the last slash: the whole text when there is none, "" after a trailing one.
std::string_view base_name(std::string_view path);

// Space on a file system in the DOS shape (32-bit cluster counts) and exact bytes.
struct FreeSpace {
    std::uint32_t total_clusters = 0;
    std::uint32_t free_clusters = 0;
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t bytes_per_sector = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;  // what an unprivileged user may still use
};
FreeSpace free_space_from(const struct statvfs& sv);
Result<FreeSpace> free_space(const std::string& path);

// The whole contents of a file read to its end (files under /proc and /sys report no
// size, so this never trusts st_size).
Result<std::string> read_whole_file(const std::string& path);

// MemAvailable from the text of /proc/meminfo, in bytes.
std::optional<std::uint64_t> parse_mem_available(std::string_view meminfo);
Result<std::uint64_t> free_memory();

}  // namespace vx::fs
