// The viewer's commands in the panels: "z" (F3 in the COMMANDER layout) views the file
// under the cursor, "h" views it as a hex dump; "i" searches the file under the cursor
// for a text and ALT_I the selected files, showing each match with its answers.
#include "editor/open_editor.h"
#include "ui/message_box.h"
#include "shell/batch_driver.h"
#include "shell/command_registry.h"
#include "viewer/viewer_screen.h"

namespace vx {

namespace {

Refresh view(CommandContext& ctx, const Command& c, KeyCode) {
    Panel& p = ctx.active();
    const EntryNode* node = p.cursor_node();
    if (!node || node->is_placeholder() || node->is_directory()) return Refresh::None;
    const int result = viewer::view_file(entry_path(p, *node), c.id == CommandId::Hexview,
                                         ctx.keys() == KeyLayout::Commander);
    // "E" in the viewer hands the file to the editor.
    if (result == 'e' || result == 'E') editor::open_editor(entry_path(p, *node));
    // The table lays the panels out again: a resize inside the viewer (even one back to
    // the old size) leaves nothing of the panels under its windows.
    return Refresh::None;
}

// The editor answer of a match: the file opens with the search run once more (CTRL_F)
// from its start, so the cursor lands on the match.
void edit_match(CommandContext&, const std::string& path) {
    editor::open_editor(path, keys::Ctrl('f'), false);
}

// "i": the search text, then the file under the cursor.
Refresh text_search(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    const EntryNode* node = p.cursor_node();
    if (!node || node->is_placeholder() || node->is_directory()) return Refresh::None;
    if (!viewer::define_text_search() || viewer::search_text().empty()) return Refresh::None;
    const std::string text = viewer::search_text();
    const int answer = viewer::find_and_show(entry_path(p, *node), text, true, ctx.keys() == KeyLayout::Commander,
                                             [&](const std::string& path) { edit_match(ctx, path); });
    if (answer == viewer::kFindNone) showMessagef("String '%s' not found ! ", text.c_str());
    return Refresh::None;
}

// ALT_I: every selected file in turn; a file without the text is deselected, Abort ends
// the run, "Search only" searches the rest without showing them.
Refresh text_search_selected(CommandContext& ctx, const Command&, KeyCode) {
    bool show = true;
    BatchOperation op;
    op.number = 8;
    op.verb = "Searching : ";
    op.directories = false;
    op.prepare = [] { return viewer::define_text_search() && !viewer::search_text().empty(); };
    op.step = [&](const std::string& path, EntryNode& entry, bool confirm, const BatchWindows&) {
        const int answer = viewer::find_and_show(path, viewer::search_text(), show,
                                                 ctx.keys() == KeyLayout::Commander,
                                                 [&](const std::string& path) { edit_match(ctx, path); });
        if (answer == viewer::kFindAbort) return BatchStep::Stop;
        if (answer == viewer::kFindSearchOnly) show = false;
        const BatchStep step = answer == viewer::kFindNone ? BatchStep::Deselect : BatchStep::Done;
        if (confirm && !askContinue()) {
            // The run ends here; a file without the text still loses its mark.
            if (step == BatchStep::Deselect) {
                entry.marks &= ~kMarkSelected;
                recount(ctx.active());
            }
            return BatchStep::Stop;
        }
        return step;
    };
    run_batch(ctx.active(), op);
    return Refresh::None;
}

// ALT_Z: every selected file in the viewer, one after the other.
Refresh view_selected(CommandContext& ctx, const Command&, KeyCode) {
    BatchOperation op;
    op.number = 18;
    op.verb = "View ";
    op.directories = false;
    op.ask_confirmation = false;
    op.step = [&](const std::string& path, EntryNode&, bool, const BatchWindows&) {
        const int result = viewer::view_file(path, false, ctx.keys() == KeyLayout::Commander);
        if (result == 'e' || result == 'E') editor::open_editor(path);
        return BatchStep::Done;
    };
    run_batch(ctx.active(), op);
    return Refresh::None;
}

// "*": the autoview window over the other list, or the list again.
Refresh autoview(CommandContext& ctx, const Command&, KeyCode) {
    ctx.set_autoview(!ctx.autoview());
    return Refresh::None;
}

}  // namespace

void register_view_commands(CommandRegistry& r) {
    r.add(CommandId::View, view);
    r.add(CommandId::Hexview, view);
    r.add(CommandId::ViewSelected, view_selected);
    r.add(CommandId::Autoview, autoview);
    r.add(CommandId::TextSearch, text_search);
    r.add(CommandId::TextSearchSelected, text_search_selected);
}

}  // namespace vx
