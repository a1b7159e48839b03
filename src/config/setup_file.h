// The setup file: the program's one SetupRecord, loaded (with the migration of older
// files and the limits on each setting) and rewritten at every start, saved on request.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings_tables.h"
#include "config/setup_record.h"

namespace vx {

// The program's settings. Zero until loadSetup fills them.
SetupRecord& setup();
// Back to the state before the first load; for tests, so each starts clean.
void resetSetup();

// The version text every load leaves in the record, and the older versions whose files
// are migrated.
inline constexpr std::string_view kSetupVersion = "8.47";

// What loadSetup found at the path.
enum class SetupFileState {
    Complete,    // the whole record was read
    Missing,     // no file: built-in defaults
    Short,       // a truncated file: what it held was read, the rest kept
    Long,        // longer than a setup file: the first 6,170 bytes were read
    Unreadable,  // there, but it could not be read (a directory, no permission)
};

struct SetupLoad {
    SetupFileState file = SetupFileState::Missing;
    bool saved = false;  // the migrated record was written back
};

// Reads the file into setup(), migrates it, puts its colours into force when it has
// any, and writes it back. Nothing is reported to the user; the result says what happened.
SetupLoad loadSetup(const std::string& path);
// A fresh setup takes the user's programs from the environment: $VISUAL (else $EDITOR)
// as the external editor, $PAGER as the external viewer. A value too long for its field
// is left out rather than cut. loadSetup calls it when there is no setup file yet.
void presetExternalPrograms(SetupRecord& r, const char* visual, const char* editor, const char* pager);

// Takes the live colour scheme into the record and replaces the file with the record's
// 6,170 bytes. False when it could not be written.
bool saveSetup(const std::string& path);

// Preference switch `n` (0-99); 0 for any other index.
std::int16_t preference(int n);
inline std::int16_t preference(Pref p) {
    return preference(static_cast<int>(p));
}

// The state in force of command-window key `i` (0-49): the table's initial states until
// the first load, then every key on except those always on.
WindowKeyState commandWindowKeyState(int i);

}  // namespace vx
