/*
 * Keeps a small file of where the cursor stood in each edited file, most recently saved first, as
 * fixed 277-byte records. parse_positions and position_record convert between those records and
 * EditPosition values, storing the three int32 fields little-endian at byte offsets 261, 265 and
 * 269, right after the name field. save_edit_position reads the whole list, puts the buffer's
 * record first, drops an older record of the same name and rewrites the file through
 * write_positions. restore_edit_position reads the list back into a buffer. The pair of file names
 * is worked out once on first use and cached in g_files until set_position_files replaces it or
 * the test reset clears it.
 */
#include "editor/edit_position.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "config/app_dirs.h"
#include "config/sibling_files.h"
#include "platform/file_services.h"

namespace vx::editor {

namespace {

// Empty until position_files fills it from the app directories or set_position_files sets it;
// reset_edit_positions_for_tests empties it again.
std::optional<PositionFiles> g_files;

// Byte 0 is the least significant: bytes 01 02 00 00 give 513, and FF FF FF FF gives -1 through
// the final cast.
std::int32_t get_le32(const unsigned char* p) {
    std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[3]} << 24;
    return static_cast<std::int32_t>(v);
}

// Inverse of get_le32; a negative value is written in two's complement, so -1 becomes four 0xFF
// bytes.
void put_le32(char* p, std::int32_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A line number beyond the int32 range is stored as the nearest int32 bound instead of wrapping.
std::int32_t clamp32(long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

EditPosition position_of(const EditBuffer& b) {
    return {b.name, b.cursorColumn, b.windowRow, clamp32(b.lineNumber)};
}

// A missing or unreadable file gives an empty list, so callers treat it as "no records".
std::vector<EditPosition> read_positions() {
    auto bytes = fs::read_whole_file(position_files().file);
    if (!bytes.ok()) return {};
    return parse_positions(bytes.value);
}

// Records whose name does not fit are skipped rather than failing the whole write.
bool write_positions(const std::vector<EditPosition>& list) {
    std::string out;
    for (const EditPosition& p : list)
        if (auto r = position_record(p)) out += *r;
    // Written under the temporary name and renamed into place: the file is always the
    // old list or the whole new one.
    const PositionFiles files = position_files();
    const std::string dir = fs::parent_path(fs::full_path(files.file));
    // The file's directory is created first; otherwise opening the temporary file fails.
    if (!ensure_directory(dir)) return false;
    // Mode 0600 leaves the file readable and writable by its owner only.
    int fd = ::open(files.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < out.size()) {
        ssize_t w = ::write(fd, out.data() + done, out.size() - done);
        // An interrupted write is retried; a partial write advances `done` and writes the rest.
        if (w < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (w <= 0) ok = false;
        else done += static_cast<std::size_t>(w);
    }
    // The data is flushed to disk before the rename, so the renamed file is never a half-written
    // list.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(files.temp.c_str(), files.file.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed and the old position file stays as it was.
    if (!ok) ::unlink(files.temp.c_str());
    return ok;
}

}  // namespace

// Reading stops after kPositionRecordsRead records. Because save_edit_position writes the read
// list plus one record, the file holds at most one record beyond that, and that oldest record
// drops out on the next save.
std::vector<EditPosition> parse_positions(std::string_view bytes) {
    std::vector<EditPosition> out;
    for (std::size_t at = 0; at + kPositionRecordSize <= bytes.size() && out.size() < kPositionRecordsRead;
         at += kPositionRecordSize) {
        const char* rec = bytes.data() + at;
        const void* nul = std::memchr(rec, '\0', kPositionNameField);
        // A name with no NUL inside the field is taken as its first 260 bytes.
        std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - rec) : kPositionNameField - 1;
        // Records with an empty name are skipped without counting towards the 70.
        if (len == 0) continue;
        const auto* u = reinterpret_cast<const unsigned char*>(rec);
        out.push_back({std::string(rec, len), get_le32(u + 261), get_le32(u + 265), get_le32(u + 269)});
    }
    return out;
}

std::optional<std::string> position_record(const EditPosition& p) {
    // The name must leave room for its terminating NUL (at most 260 bytes) and must not contain a
    // NUL, or the parsed name would come back shorter.
    if (p.name.empty() || p.name.size() >= kPositionNameField || p.name.find('\0') != std::string::npos)
        return std::nullopt;
    // The string starts zero-filled, so the name's NUL terminator, the name field's padding and
    // the four trailing bytes are all zero.
    std::string rec(kPositionRecordSize, '\0');
    std::memcpy(rec.data(), p.name.data(), p.name.size());
    put_le32(rec.data() + 261, p.cursorColumn);
    put_le32(rec.data() + 265, p.windowRow);
    put_le32(rec.data() + 269, p.lineNumber);
    return rec;
}

void set_position_files(PositionFiles files) { g_files = std::move(files); }

// Only the first call (or the first after a test reset) asks find_app_dirs; later calls return the
// cached pair.
PositionFiles position_files() {
    if (!g_files) {
        const AppDirs dirs = find_app_dirs();
        g_files = PositionFiles{siblingFileName(dirs, SiblingFile::EditorPositions),
                                siblingFileName(dirs, SiblingFile::EditorPositionsNew)};
    }
    return *g_files;
}

std::vector<std::string> position_names() {
    std::vector<std::string> names;
    for (const EditPosition& p : read_positions()) names.push_back(p.name);
    return names;
}

bool save_edit_position(const EditBuffer& buffer) {
    EditPosition mine = position_of(buffer);
    // A name that cannot be recorded fails before the file is touched.
    if (!position_record(mine)) return false;
    std::vector<EditPosition> list{mine};
    bool dropped = false;
    // Only the first record with the same name is dropped; any later duplicate is kept in place.
    for (EditPosition& p : read_positions()) {
        if (!dropped && p.name == mine.name) {
            dropped = true;
            continue;
        }
        list.push_back(std::move(p));
    }
    return write_positions(list);
}

bool restore_edit_position(EditBuffer& buffer) {
    // The first restore without a position file creates one holding this buffer's record, and the
    // restore reports false.
    if (!fs::exists(position_files().file)) {
        save_edit_position(buffer);
        return false;
    }
    for (const EditPosition& p : read_positions()) {
        if (p.name != buffer.name) continue;
        // Stored values are lower-bounded before use: the column and line are at least 0 and the
        // window row at least 1.
        buffer.cursorColumn = p.cursorColumn < 0 ? 0 : p.cursorColumn;
        buffer.windowRow = p.windowRow < 1 ? 1 : p.windowRow;
        buffer.lineNumber = p.lineNumber < 0 ? 0 : p.lineNumber;
        return true;
    }
    return false;
}

void reset_edit_positions_for_tests() { g_files.reset(); }

}  // namespace vx::editor
