/*
 * Calls each module's reset in one fixed sequence, with no arguments and no result. Besides the
 * shared parts, it drops the shell's own hooks: the setup menu's pending request, the
 * last-directories file name and the backdrop painter that run_start_sequence installs. The
 * viewer, editor, exec and clock state are reset last.
 */
#include "shell/state_reset.h"

#include "config/setup_file.h"
#include "editor/edit_buffer.h"
#include "editor/edit_search.h"
#include "exec/associations.h"
#include "exec/captured_output.h"
#include "exec/run_commands.h"
#include "editor/editor_screen.h"
#include "editor/keywords.h"
#include "editor/edit_file_dialogs.h"
#include "editor/edit_position.h"
#include "panels/drives_ui.h"
#include "platform/signals.h"
#include "shell/clock_service.h"
#include "shell/file_loop.h"
#include "ui/modal_loop.h"
#include "shell/setup_menu.h"
#include "ui/colors.h"
#include "ui/history.h"
#include "ui/line_editor.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/window.h"
#include "viewer/viewer_screen.h"

namespace vx {

void reset_program_state() {
    resetMenus();
    resetErrorBoxForTests();
    resetWindowsForTests();
    resetLineEditorForTests();
    resetHistoryForTests();
    // The scheme is zeroed first and the defaults are then loaded over it, so any entry the
    // defaults leave untouched is zero rather than left over from before.
    colorScheme().fill(0);
    loadColourDefaults(0);
    resetSetup();
    install_drive_table(nullptr);
    signals::reset_flags_for_tests();
    reset_modal_loops();
    reset_setup_menu();
    set_last_directories_file({});
    // Without this, a later resize could still call repaint_pass_windows from an earlier
    // run_start_sequence.
    set_backdrop_painter(nullptr);
    viewer::reset_viewer_state();
    editor::reset_text_services();
    editor::reset_editor_buffers_for_tests();
    exec::reset_associations();
    reset_clock_service();
    exec::reset_exec_state();
    exec::forget_output();
    editor::reset_editor_screen();
    editor::reset_edit_file_dialogs_for_tests();
    editor::reset_edit_positions_for_tests();
}

}  // namespace vx
