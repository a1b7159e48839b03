// The position file: where the cursor stood in each file when it was last saved, so that
// opening the file again puts the cursor back. Records of 277 bytes, most recently saved
// first: the full path (NUL-terminated, at most 260 bytes, the rest zero), then the cursor
// column, the window row and the line number (little-endian int32) and four zero bytes.
// The file is rewritten through a temporary name beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_buffer.h"

namespace vx::editor {

inline constexpr std::size_t kPositionRecordSize = 277;
inline constexpr std::size_t kPositionNameField = 261;  // at most 260 bytes of name
inline constexpr std::size_t kPositionRecordsRead = 70;

struct EditPosition {
    std::string name;
    std::int32_t cursorColumn = 0;
    std::int32_t windowRow = 1;
    std::int32_t lineNumber = 0;
    friend bool operator==(const EditPosition&, const EditPosition&) = default;
};

// The records of a position file's bytes: at most 70, those with an empty name left
// out, a short record at the end ignored. Any bytes give a list.
std::vector<EditPosition> parse_positions(std::string_view bytes);
// One record's bytes; nothing when the name does not fit the field (it is never cut).
std::optional<std::string> position_record(const EditPosition& p);

// The position file and the name it is rewritten through. Until set, Vormix's state
// directory's files.
struct PositionFiles {
    std::string file;  // vormix.est
    std::string temp;  // vormix.etm
};
void set_position_files(PositionFiles files);
PositionFiles position_files();

// The names of the position file's records, most recently saved first (the list the
// editor's "load from history" picks from).
std::vector<std::string> position_names();

// Puts the buffer's record (its name, cursorColumn, windowRow, lineNumber) first and
// keeps the others in their order, dropping an older record of the same name. False when
// the file could not be written or the name does not fit a record.
bool save_edit_position(const EditBuffer& buffer);
// Sets cursorColumn, windowRow and lineNumber from the buffer's record: true when there
// was one. Without a position file one is made holding the buffer's record.
bool restore_edit_position(EditBuffer& buffer);

void reset_edit_positions_for_tests();

}  // namespace vx::editor
