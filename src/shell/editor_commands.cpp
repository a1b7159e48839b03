// The internal editor in the panels: "f" edits the file under the cursor, ALT_F every
// selected file in turn (batch 13, without a question). The lists are read again after
// the editor when a file was saved and " Refresh filelist after command" is on; the
// screen is laid out again in any case (the terminal may have changed size meanwhile).
#include "config/app_dirs.h"
#include "config/setup_file.h"
#include "config/sibling_files.h"
#include "editor/editor_screen.h"
#include "editor/open_editor.h"
#include "panels/file_dialog.h"
#include "platform/file_services.h"
#include "shell/batch_driver.h"
#include "shell/command_registry.h"
#include "shell/editor_commands.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"

namespace vx {

namespace {

BuiltinDefaults& defaults() {
    static BuiltinDefaults d;
    return d;
}

// After the editor: a list re-read when a save may have changed it.
Refresh after_editing(CommandContext& ctx, std::size_t saves_before) {
    if (editor::saved_files() != saves_before && preference(Pref::RefreshAfterCommand) == 1) {
        for (int i = 0; i < 2; ++i)
            if (Panel* p = ctx.list(i)) ctx.reread(*p);
    }
    return Refresh::Screen;
}

Refresh edit(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    const EntryNode* node = p.cursor_node();
    if (!node || node->is_placeholder() || node->is_directory()) return Refresh::None;
    const std::size_t before = editor::saved_files();
    editor::open_editor(entry_path(p, *node));
    return after_editing(ctx, before);
}

Refresh edit_selected(CommandContext& ctx, const Command&, KeyCode) {
    const std::size_t before = editor::saved_files();
    BatchOperation op;
    op.number = 13;
    op.verb = "Edit ";
    op.directories = false;
    op.ask_confirmation = false;
    op.step = [](const std::string& path, EntryNode&, bool, const BatchWindows&) {
        editor::open_editor(path);
        return BatchStep::Done;
    };
    run_batch(ctx.active(), op);
    return after_editing(ctx, before);
}

}  // namespace

BuiltinDefaults& builtin_defaults() { return defaults(); }

void edit_own_file(const std::string& path, const std::function<std::string()>& builtin) {
    if (!fs::exists(path) && builtin) {
        // The file is written from the built-in text first, so the editor shows what
        // Vormix has been using.
        if (!replaceFileContents(path, builtin())) {
            showMessage("File Open Error, Access denied");
            return;
        }
    }
    editor::open_editor(path);
}

void edit_setup_own_file(int settings_action_number) {
    const AppDirs dirs = find_app_dirs();
    BuiltinDefaults& d = defaults();
    switch (settings_action_number) {
        case settings_action::Preferences:
            return edit_own_file(siblingFileName(dirs, SiblingFile::Associations), d.associations);
        case settings_action::Archiver:
            return edit_own_file(siblingFileName(dirs, SiblingFile::Archivers), d.archivers);
        case settings_action::DefineUserPulldown: {
            const std::string dir = userMenuDirectory(dirs);
            ensure_directory(dir);
            FileDialogOptions options;
            options.key_layout = setup().keyLayout;
            const auto chosen = pickFile(0, fs::join(dir, "*.dat"), kFileDialogBrowse, {}, options);
            if (!chosen) return;
            return edit_own_file(*chosen, *chosen == siblingFileName(dirs, SiblingFile::UserMenu)
                                              ? d.user_menu
                                              : std::function<std::string()>());
        }
        default:
            return;
    }
}

void register_editor_commands(CommandRegistry& r) {
    r.add(CommandId::InternalEditor, edit);
    r.add(CommandId::InternalEditorSelected, edit_selected);
}

}  // namespace vx
