// The history lists: their record format, the adding rules, the files and the lists
// held open by a pick list.
#include "ui/history.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "ui/message_box.h"

namespace vx {

namespace {

// The files and the held list shared by every function here, in one function-local static.
struct HistoryState {
    HistoryFiles files;
    // Each HeldHistory links to the one it replaced through its outer_.
    HeldHistory* held = nullptr;  // the innermost list an open pick list holds
};

HistoryState& state() {
    static HistoryState s;
    return s;
}

void putWord(std::string& out, std::uint16_t v) {
    // Little-endian: 300 is written as 0x2C then 0x01.
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The caller must make sure both bytes lie inside `bytes`.
std::uint16_t getWord(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Whether `ancestor` names a directory above `path` (or the same one): a prefix that ends
// at a "/" of the longer path.
bool isPathAbove(std::string_view ancestor, std::string_view path) {
    // "/a/b" is above "/a/b/c" because the longer path has '/' next, but not above "/a/bc"; an
    // ancestor ending in '/', such as "/", only needs to be a prefix.
    if (ancestor.size() > path.size() || path.substr(0, ancestor.size()) != ancestor) return false;
    if (ancestor.size() == path.size()) return true;
    return ancestor.back() == '/' || path[ancestor.size()] == '/';
}

bool validList(int list) {
    return list == kTextHistory || list == kDirectoryHistory;
}

// Only one pick list is open at a time, so at most one list is held.
HeldHistory* heldList(int list) {
    HeldHistory* h = state().held;
    return h && h->list() == list ? h : nullptr;
}

}  // namespace

std::string formatHistory(const HistoryList& list) {
    std::string out;
    for (const HistoryEntry& e : list) {
        // Skipping too-long texts keeps every record within what parseHistory accepts.
        if (e.text.size() > kHistoryMaxTextBytes) continue;
        putWord(out, static_cast<std::uint16_t>(e.text.size()));
        out += e.text;
        putWord(out, static_cast<std::uint16_t>(e.tag));
    }
    return out;
}

ParsedHistory parseHistory(std::string_view bytes) {
    ParsedHistory parsed;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Fewer than 2 bytes left cannot hold a length.
        if (bytes.size() - at < 2) {
            parsed.damaged = true;
            break;
        }
        const std::size_t length = getWord(bytes, at);
        // The text and its 2-byte tag must fit in what follows the length: with 10 bytes and
        // length 7 at offset 0, 8 remain but 9 are needed.
        if (length > kHistoryMaxTextBytes || bytes.size() - at - 2 < length + 2) {
            parsed.damaged = true;
            break;
        }
        HistoryEntry e;
        e.text.assign(bytes.substr(at + 2, length));
        e.tag = static_cast<std::int16_t>(getWord(bytes, at + 2 + length));
        // Moves past the length, the text and the tag.
        at += length + 4;
        if (e.text.find('\0') != std::string::npos) {
            // A NUL cannot be typed; such a record is not a text we wrote.
            parsed.damaged = true;
            break;
        }
        parsed.list.push_back(std::move(e));
    }
    // Drops the oldest records past the limit, keeping the newest.
    if (parsed.list.size() > kHistoryMaxEntries)
        parsed.list.erase(parsed.list.begin(),
                          parsed.list.end() - static_cast<std::ptrdiff_t>(kHistoryMaxEntries));
    return parsed;
}

bool addToHistoryList(HistoryList& list, std::string_view text, int tag, bool directoryRules) {
    if (text.empty() || text.size() > kHistoryMaxTextBytes) return false;
    bool changed = false;
    if (directoryRules && !list.empty()) {
        const std::string& newest = list.back().text;
        // Newest "/a/b/c" and text "/a/b": nothing is added.
        if (text.size() < newest.size() && isPathAbove(text, newest)) return false;
        // Newest "/a/b" and text "/a/b/c": "/a/b" goes and the longer path is added below.
        if (text.size() > newest.size() && isPathAbove(newest, text)) {
            list.pop_back();
            changed = true;
        }
    }
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&](const HistoryEntry& e) { return e.text == text; });
    if (same != list.end()) {
        // The same text as the newest entry with the same tag adds nothing more.
        if (same + 1 == list.end() && same->tag == tag) return changed;
        list.erase(same);
    }
    while (list.size() >= kHistoryMaxEntries) list.erase(list.begin());
    list.push_back(HistoryEntry{std::string(text), static_cast<std::int16_t>(tag)});
    return true;
}

void setHistoryFiles(HistoryFiles files) {
    state().files = std::move(files);
}

const HistoryFiles& historyFiles() {
    return state().files;
}

HistoryList loadHistory(int list) {
    if (!validList(list)) return {};
    const std::string& path = state().files.lists[list];
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parseHistory(bytes.str()).list;
}

bool saveHistory(int list, const HistoryList& entries) {
    if (!validList(list)) return false;
    const std::string& path = state().files.lists[list];
    if (path.empty()) {
        // Gives errno a reason, which storeDirectory shows.
        errno = ENOENT;  // no file to keep the list in
        return false;
    }
    return replaceHistoryFile(path, formatHistory(entries));
}

bool replaceHistoryFile(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::path target(path);
    // Resolves links so the rename replaces the file a link points to; when that fails (the file
    // may not exist yet) the path is used as given.
    const std::filesystem::path real = std::filesystem::canonical(target, ec);
    if (!ec) target = real;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary name sits beside the target, so the rename stays within one directory.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st {};
    // Copies the old file's permission bits to the new one.
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    int error = 0;  // the first failure's errno
    // Only the first failure's errno is kept, so later steps cannot overwrite the reason.
    const auto failed = [&error](int e) {
        if (error == 0) error = e;
    };
    std::size_t done = 0;
    while (error == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed(errno);
        // A write of zero bytes counts as an error so the loop cannot run forever.
        if (n == 0) failed(EIO);
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) failed(errno);
    // The descriptor is closed even after a failed write.
    if (::close(fd) != 0) failed(errno);
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failed(errno);
    if (error != 0) {
        ::unlink(temp.c_str());
        // errno is set after unlink, which may change it.
        errno = error;
        return false;
    }
    return true;
}

bool addHistory(std::string_view text, int tag, int list) {
    if (!validList(list)) return false;
    const bool dirs = list == kDirectoryHistory;
    if (HeldHistory* held = heldList(list)) {
        // A held list is changed in memory and written by its holder later, so this counts as
        // success.
        if (addToHistoryList(held->entries_, text, tag, dirs)) held->changed_ = true;
        return true;
    }
    HistoryList entries = loadHistory(list);
    // True when nothing changed (no write needed) or the changed list was saved.
    return !addToHistoryList(entries, text, tag, dirs) || saveHistory(list, entries);
}

HeldHistory::HeldHistory(int list)
    : list_(list), entries_(loadHistory(list)), outer_(state().held) {
    state().held = this;
}

HeldHistory::~HeldHistory() {
    state().held = outer_;
    if (changed_) saveHistory(list_, entries_);
}

bool historyHeld() {
    return state().held != nullptr;
}

void recordVisitedDirectory(const std::string& dir) {
    addHistory(dir, kTagTyped, kDirectoryHistory);
}

void storeDirectory(const std::string& dir) {
    if (addHistory(dir, kTagStoredDirectory, kTextHistory)) {
        showMessagef("Path %s stored", dir.c_str());
    } else {
        // Saved first, since showMessagef may change errno.
        const int error = errno;
        showMessagef("Path %s not stored: %s", dir.c_str(), std::strerror(error));
    }
}

namespace {

// The commands run, newest first.
std::vector<std::string> commandsNewestFirst() {
    std::vector<std::string> out;
    // The file is read on each call, so commands run by another running copy show up too.
    const HistoryList list = loadHistory(kTextHistory);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->tag == kTagCommand) out.push_back(it->text);
    return out;
}

}  // namespace

std::string CommandRecall::previous() {
    const std::vector<std::string> cmds = commandsNewestFirst();
    if (cmds.empty()) return {};
    // Clamps at the oldest: with 3 commands, previous at back_ 3 keeps returning the oldest.
    back_ = std::min(back_ + 1, cmds.size());
    return cmds[back_ - 1];
}

std::string CommandRecall::next() {
    const std::vector<std::string> cmds = commandsNewestFirst();
    // Clamps when the list got shorter; from back_ 1, next returns the empty line.
    back_ = std::min(back_, cmds.size());
    if (back_ > 0) --back_;
    return back_ == 0 ? std::string() : cmds[back_ - 1];
}

void resetHistoryForTests() {
    state().files = HistoryFiles{};
    state().held = nullptr;
}

}  // namespace vx
