// The input history: two lists of remembered texts, each kept in a small binary file in
// the state directory. List 0 holds the texts typed into input fields, the commands run
// and the directories stored by hand; list 1 the directories the panels visited. The
// lists are read on demand and written back after every change, so two running copies
// of Vormix share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The two lists.
inline constexpr int kTextHistory = 0;       // typed texts, commands, stored directories
inline constexpr int kDirectoryHistory = 1;  // directories visited

// Tags of list 0 (list 1 holds tag 0 only).
inline constexpr int kTagTyped = 0;            // text confirmed in an input field
inline constexpr int kTagCommand = 1;          // a command line that was run
inline constexpr int kTagStoredDirectory = 4;  // a directory stored with ALT_7

// At most this many entries per list; the oldest goes first.
inline constexpr std::size_t kHistoryMaxEntries = 1500;
// The longest text a record holds; a longer text is not stored at all.
inline constexpr std::size_t kHistoryMaxTextBytes = 4095;

struct HistoryEntry {
    std::string text;
    std::int16_t tag = 0;
    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};
// Oldest first.
using HistoryList = std::vector<HistoryEntry>;

// The file's bytes: per entry a 2-byte length, the text and a 2-byte tag, little-endian,
// oldest first.
std::string formatHistory(const HistoryList& list);

// What a read of history bytes found.
struct ParsedHistory {
    HistoryList list;
    bool damaged = false;  // a record ran past the end or had an impossible length
};
// Reads records up to the first damaged one; what came before it is kept. More than
// kHistoryMaxEntries records keep the newest.
ParsedHistory parseHistory(std::string_view bytes);

// The rules of adding a text to a list in memory. With `directoryRules`, against the
// newest entry: a shorter text it contains adds nothing (going back up to a parent does
// not displace the deeper directory), a longer text containing it replaces it (a
// descent replaces its parent). Then an older entry with the same bytes goes away, the
// oldest drops when the list is full, and the text goes to the end. Empty texts and
// texts longer than kHistoryMaxTextBytes are not added. True when the list changed.
bool addToHistoryList(HistoryList& list, std::string_view text, int tag, bool directoryRules);

// Where the lists and the text export live; set once at start. Empty paths keep a list
// in memory only for the run.
struct HistoryFiles {
    std::string lists[2];    // list 0 and list 1
    std::string exportFile;  // the text export of the pick list
};
void setHistoryFiles(HistoryFiles files);
const HistoryFiles& historyFiles();

// The list as stored: a missing, unreadable or damaged file reads as what could be
// read of it (an empty list at worst).
HistoryList loadHistory(int list);
// Writes the list through a temporary name and a rename; false when it could not be
// written (the old file then stays as it was, errno tells why).
bool saveHistory(int list, const HistoryList& entries);

// Adds a text to list 0 or 1 with its tag: reads the list (unless a pick list holds it
// in memory), applies the rules above and writes it back. False when the changed list
// could not be written (errno tells why).
bool addHistory(std::string_view text, int tag, int list);

// A list held in memory for the scope (an open pick list): addHistory changes the held
// copy instead of the file, and the holder writes it back when it changed.
class HeldHistory {
public:
    explicit HeldHistory(int list);
    ~HeldHistory();
    HeldHistory(const HeldHistory&) = delete;
    HeldHistory& operator=(const HeldHistory&) = delete;

    HistoryList& entries() { return entries_; }
    void markChanged() { changed_ = true; }
    bool changed() const { return changed_; }
    int list() const { return list_; }

private:
    friend bool addHistory(std::string_view text, int tag, int list);
    int list_;
    HistoryList entries_;
    bool changed_ = false;
    HeldHistory* outer_;
};

// Whether a pick list holds a list open now.
bool historyHeld();

// Writes `bytes` to `path` through a temporary name in the same directory (made when
// missing) and a rename, so the file is always the old or the whole new one. False
// (errno telling why) when it could not be written.
bool replaceHistoryFile(const std::string& path, std::string_view bytes);

// The main loop's uses of the lists.
// Every directory a panel changes to (list 1).
void recordVisitedDirectory(const std::string& dir);
// ALT_7: stores the directory in list 0 with tag 4 and shows "Path %s stored", or
// "Path %s not stored: <reason>" when the list could not be written.
void storeDirectory(const std::string& dir);

// Stepping through the commands run (list 0, tag 1) from the newest, as the command
// line's previous and next keys do. The position starts past the newest command.
class CommandRecall {
public:
    // The previous (older) command, or the next (newer) one; empty when there is none
    // further that way (past the newest the line is empty again).
    std::string previous();
    std::string next();
    // Back past the newest (after a command ran or the line was cleared).
    void reset() { back_ = 0; }

private:
    std::size_t back_ = 0;  // 1 = the newest command
};

// For tests: no files, no held list.
void resetHistoryForTests();

}  // namespace vx
