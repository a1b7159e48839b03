#include "shell/setup_menu.h"

#include <utility>

#include "config/setup_file.h"
#include "shell/change_dir_dialog.h"
#include "shell/command_table.h"
#include "shell/editor_commands.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/pulldown.h"

namespace vx {

namespace {

KeyCode g_request;

// " Em^ulation": VORMIX or COMMANDER; the screen is rebuilt once the menu closes. The
// VORMIX layout has no user screen and no half-height panels.
void choose_emulation() {
    Pulldown& menu = emulationMenu();
    menu.current = setup().keyLayout == static_cast<int>(KeyLayout::Commander) ? 1 : 0;
    const PulldownResult r = runPulldown(menu);
    if (r.outcome != MenuOutcome::Chosen) return;
    const int layout = r.command.value() == 1 ? 1 : 0;
    setup().keyLayout = static_cast<std::int16_t>(layout);
    if (layout == 0) {
        setup().userScreenShown = 0;
        setup().halfHeightMode = 0;
    }
    g_request = command_code::Restart;
}

// The menu stays open for the next setting.
AfterAction run_setup_entry(int number) {
    if (number == settings_action::Directories) runDefineDirectoriesDialog();
    else if (number == settings_action::Emulation) choose_emulation();
    else if (number == settings_action::Preferences || number == settings_action::Archiver ||
             number == settings_action::DefineUserPulldown)
        edit_setup_own_file(number);
    else if (setup_action_pending(number)) showMessage(kNotAvailableText);
    return AfterAction::KeepOpen;
}

}  // namespace

void install_setup_menu() { setSettingsHandler(run_setup_entry); }

KeyCode take_setup_request() { return std::exchange(g_request, KeyCode()); }

void reset_setup_menu() { g_request = KeyCode(); }

}  // namespace vx
