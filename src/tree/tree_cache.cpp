// Reading and writing the tree cache file, record by record, little-endian.
#include "tree/tree_cache.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vx {

namespace {

// NAME_MAX bounds a single path component, here the escaped mount point used as the cache file's
// name.
constexpr std::size_t kMaxFileNameBytes = NAME_MAX;

// Deleter for FilePtr, so every early return in read_tree_file closes the file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Low byte first: bytes 05 01 give 0x0105 = 261.
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Writes only the low 16 bits, low byte first; write_tree_file checks each name size against
// kMaxTreeNameSize before calling it.
void put16(std::string& out, std::size_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// A name that a scan of the drive could have produced for this record.
bool sound_name(std::string_view name, bool is_root) {
    // A zero byte inside the name would end it early when read back.
    if (name.find('\0') != std::string_view::npos) return false;
    if (is_root) return !name.empty() && name.front() == '/';
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::string tree_cache_file(std::string_view cache_dir, std::string_view mount_point) {
    if (cache_dir.empty() || mount_point.empty()) return {};
    std::string base;
    // Escaping "%" as well keeps file names distinct: "/a/b" gives "%2Fa%2Fb", while "/a%2Fb"
    // gives "%2Fa%252Fb".
    for (char c : mount_point) {
        if (c == '/') {
            base += "%2F";
        } else if (c == '%') {
            base += "%25";
        } else {
            base += c;
        }
    }
    // An empty result means no cache, and load_tree and save_cache then skip the file.
    if (base.size() > kMaxFileNameBytes) return {};
    std::string file(cache_dir);
    // cache_dir is known to be non-empty here, so back() is valid.
    if (file.back() != '/') file += '/';
    return file + base;
}

bool read_tree_file(const std::string& file, TreeNode& root) {
    // The tree is freed first, so a failed read always leaves an empty root.
    free_tree(root);
    root.prev = nullptr;
    root.level = 0;
    auto fail = [&root] {
        free_tree(root);
        return false;
    };
    FilePtr f(std::fopen(file.c_str(), "rbe"));
    if (!f) return false;
    static constexpr std::size_t kBuffer = 1 << 16;
    // A 64 KiB buffer serves the many small record reads.
    std::setvbuf(f.get(), nullptr, _IOFBF, kBuffer);

    TreeNode* last = nullptr;
    bool any = false;
    // Sized for the largest allowed record, so the size check below also keeps fread within the
    // buffer.
    char name[kMaxTreeNameSize];
    for (;;) {
        unsigned char header[4];
        const std::size_t got = std::fread(header, 1, sizeof header, f.get());
        // Only a zero-byte read at end of file ends cleanly; a partial header means the record was
        // cut off.
        if (got == 0 && std::feof(f.get())) break;
        if (got != sizeof header) return fail();
        const std::size_t size = get16(header);
        const std::uint16_t level = get16(header + 2);
        if (size == 0 || size > kMaxTreeNameSize) return fail();
        if (std::fread(name, 1, size, f.get()) != size || name[size - 1] != '\0') {
            return fail();
        }
        const std::string_view text(name, size - 1);
        // The first record is the root; each later record is linked after the previous node.
        const bool is_root = last == nullptr;
        if (!sound_name(text, is_root)) return fail();
        if (is_root) {
            if (level != 0) return fail();
            root.name.assign(text);
            last = &root;
        } else {
            // Example: after a node of level 2 the next may be level 1, 2 or 3, but not 0 or 4.
            if (level == 0 || level > last->level + 1 || level > kMaxTreeLevel) return fail();
            last = &insert_after(*last, std::string(text), level);
        }
        any = true;
    }
    // A read error, or a file with no records, fails too.
    if (std::ferror(f.get()) || !any) return fail();
    return true;
}

CacheWrite write_tree_file(const std::string& file, const TreeNode& root) {
    std::string bytes;
    for (const TreeNode* n = &root; n; n = n->next.get()) {
        // Every node is checked before any file is touched, so a skipped write leaves the old file
        // unchanged.
        if (n->name_size() > kMaxTreeNameSize) return CacheWrite::skipped;
        put16(bytes, n->name_size());
        put16(bytes, n->level);
        bytes += n->name;
        bytes += '\0';
    }
    if (file.empty()) return CacheWrite::failed;

    const std::size_t slash = file.rfind('/');
    // The temporary file is placed in the target's directory so the rename stays within one file
    // system. For example, "/c/%2F" gives "/c/.vxtree.XXXXXX", and a bare name gives
    // "./.vxtree.XXXXXX".
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    std::string temp = dir + (slash == std::string::npos ? "/" : "") + ".vxtree.XXXXXX";
    // mkostemp replaces the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) return CacheWrite::failed;
    temp.assign(templ.data());

    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted writes are retried; a return of 0 counts as failure so the loop cannot spin.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
        } else {
            done += static_cast<std::size_t>(w);
        }
    }
    // A failing close counts as a failed write.
    if (::close(fd) != 0) ok = false;
    // rename replaces the old file in a single step.
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed, and the old file stays as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        return CacheWrite::failed;
    }
    return CacheWrite::written;
}

}  // namespace vx
