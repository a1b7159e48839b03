// Where a panel's entries come from: a directory, a search or compare result (a list of
// entries from many directories), or an archive. Reading, refreshing, entering and
// leaving, and what the file commands may do with the entries are asked of the source;
// nothing else tells the kinds of list apart.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vx {

struct Panel;
struct EntryNode;
struct ReadOptions;

// What may be done with a list and its entries.
enum class SourceAction : std::uint8_t {
    ChangeDirectory,   // drives, the Change Directory dialog, quick directories, the tree
    FollowVanished,    // a vanished directory sends the list to its nearest existing parent
    WakeUpReRead,      // the wake-up re-read lists the place again
    StoredDirectories, // the stored directory list is offered
    DriveInformation,  // "?" tells about the list's drive
    HalfHeight,        // the COMMANDER half-height lists
    Rename,
    Attributes,
    MakeDirectory,
    DeleteFiles,       // entries are files and directories on disk
    DeleteMembers,     // entries are members, deleted through the member hook
};

class PanelSource {
public:
    virtual ~PanelSource() = default;

    virtual bool allows(SourceAction action) const = 0;
    // Entries come from many directories, each naming its own; the list shows where.
    virtual bool many_directories() const { return false; }
    // Where files copied or moved into this list go.
    virtual std::string copy_target(const Panel& panel) const;

    // Reads the list (0, or the error number); a refresh keeps marks and places.
    virtual int read(Panel& panel, const ReadOptions& options) const = 0;
    virtual int refresh(Panel& panel, const ReadOptions& options) const = 0;
    // The directory Enter on a directory entry goes to; none: it is not entered.
    virtual std::optional<std::string> enter(const Panel& panel, const EntryNode& node) const = 0;
    // Where ".." and Backspace go; none: nowhere (the list stays).
    virtual std::optional<std::string> leave(const Panel& panel) const = 0;
};

// The three sources. A directory list is the default of every panel; reading a
// directory into a panel makes it one again.
std::shared_ptr<const PanelSource> directory_source();
// A search or compare result: its entries stay until a new search (no re-read, no
// directory change; a directory in it opens a further screen).
std::shared_ptr<const PanelSource> entry_list_source();
// An archive shown as a list. Reading archives comes with the archive readers; until
// then it lists nothing, enters nothing and refuses every file command but copying out.
std::shared_ptr<const PanelSource> archive_source();

}  // namespace vx
