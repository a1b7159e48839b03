// One call puts every piece of process-wide state back to the program's first state:
// menus, windows, colours, the line editor, histories, the error box, the settings, the
// drive table, signal flags and the shell's own hooks and requests. Tests call it before
// each test, so that no test depends on what an earlier one left behind.
#pragma once

namespace vx {

void reset_program_state();

}  // namespace vx
